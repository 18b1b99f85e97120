/*
 * Thin wrappers over the inlined simcore helpers: ADD feeds a carry of 0, and ADDC feeds PSW bit 7
 * (CY) as the carry.
 */
#include "app/model/alu.h"

void AluAdd(uint8_t value, uint8_t &accumulator, uint8_t &psw) {
    simcore::AddWithCarry(value, accumulator, psw, 0);
}

void AluAddc(uint8_t value, uint8_t &accumulator, uint8_t &psw) {
    simcore::AddWithCarry(value, accumulator, psw, (psw >> 7) & 1);
}

void AluSubb(uint8_t value, uint8_t &accumulator, uint8_t &psw) {
    simcore::SubtractWithBorrow(value, accumulator, psw);
}
