/* vexo demo program.
 *
 * Finds the primes below 1000 with a sieve, keeps them in a table in external RAM, computes a
 * Fletcher-16 checksum over the table and writes a short report as text into external RAM
 * (watch the memory window at "report"). Ends in done(), an endless loop: a good place for a
 * breakpoint. done() also prints the report on UART 0 (View > UART0 terminal) and then echoes
 * every character the terminal sends.
 */
#include <stdint.h>

#define LIMIT 1000
#define SQRT_LIMIT 32 /* the first i with i * i >= LIMIT */
#define MAX_PRIMES 170

__xdata uint8_t composite[LIMIT];
__xdata uint16_t primes[MAX_PRIMES];
__xdata char report[128];
uint8_t report_length;
uint16_t prime_count;
uint16_t checksum;

__sfr __at(0x89) TMOD;
__sfr __at(0x8D) TH1;
__sfr __at(0x98) SCON;
__sfr __at(0x99) SBUF;
__sbit __at(0x8E) TR1;
__sbit __at(0x98) RI;
__sbit __at(0x99) TI;

static void uart_send(char c)
{
    SBUF = c;
    while (!TI)
        ;
    TI = 0;
}

void done(void) {
    __xdata const char *p;
    /* 8 bits, reception on; timer 1 in auto-reload mode gives the baud rate. */
    TMOD = 0x20;
    TH1 = 0xFD;
    TR1 = 1;
    SCON = 0x50;
    for (p = report; *p; p++)
        uart_send(*p);
    while (1) {
        if (RI) {
            RI = 0;
            uart_send(SBUF);
        }
    }
}

static void put_char(char c)
{
    if (report_length < sizeof report - 1)
        report[report_length++] = c;
    report[report_length] = '\0';
}

static void put_text(const char *s)
{
    while (*s)
        put_char(*s++);
}

static void put_decimal(uint16_t value)
{
    char digits[5];
    uint8_t n = 0;
    do {
        digits[n++] = '0' + value % 10;
        value /= 10;
    } while (value);
    while (n)
        put_char(digits[--n]);
}

static void put_hex(uint16_t value)
{
    static __code const char hex[] = "0123456789ABCDEF";
    int8_t shift;
    for (shift = 12; shift >= 0; shift -= 4)
        put_char(hex[(value >> shift) & 0x0F]);
}

static uint16_t find_primes(void)
{
    uint16_t i, j, count = 0;
    for (i = 2; i < LIMIT; i++) {
        if (composite[i])
            continue;
        if (count < MAX_PRIMES)
            primes[count++] = i;
        if (i < SQRT_LIMIT)
            for (j = i * i; j < LIMIT; j += i)
                composite[j] = 1;
    }
    return count;
}

static uint16_t fletcher16(__xdata const uint8_t *data, uint16_t length)
{
    uint16_t sum1 = 0, sum2 = 0;
    while (length--) {
        sum1 = (sum1 + *data++) % 255;
        sum2 = (sum2 + sum1) % 255;
    }
    return (sum2 << 8) | sum1;
}

void main(void)
{
    prime_count = find_primes();
    checksum = fletcher16((__xdata const uint8_t *)primes, prime_count * sizeof primes[0]);

    put_text("Primes below ");
    put_decimal(LIMIT);
    put_text(": ");
    put_decimal(prime_count);
    put_text(", largest ");
    put_decimal(primes[prime_count - 1]);
    put_text(", checksum 0x");
    put_hex(checksum);
    put_char('\n');
    done();
}
