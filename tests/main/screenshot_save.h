#pragma once
// Saves a picture of a screenshot program and names the file on standard output, as
// scripts/screenshot.sh lists what it took.

#include <QPixmap>
#include <QString>
#include <cstdio>

namespace main_test {

inline bool Save(const QPixmap &picture, const char *file) {
    if (!picture.save(QString::fromLocal8Bit(file))) {
        std::fprintf(stderr, "cannot write %s\n", file);
        return false;
    }
    std::printf("%s\n", file);
    return true;
}

} // namespace main_test
