#include "app/debuginfo/ui/SymbolImages.h"

#include <QPainter>
#include <QPixmap>
#include <array>
#include <map>
#include <utility>

namespace {

// One picture: a tag in the colour of its kind with a short text.
struct Picture {
    const char *Text;
    QRgb Colour;
};

constexpr QRgb Module = 0x2050a0, Code = 0x208040, Block = 0x808080, Scalar = 0x4070c0, Unsigned = 0x3090b0,
               Composite = 0xa06020, Other = 0x909090, Root = 0x604090;

// Legacy list: 8 bit, 10 float, 11 to 13 signed, 14 to 16 unsigned, 2 pointer, 5 array, 7 structure,
// 3, 17 and 18 code, 0 unknown and labels, 1 and 19 modules (19 with library functions), 4 a block;
// 6 and 9 stand for nothing.
constexpr std::array<Picture, 20> LegacyPictures{{
    {"?", Other},      {"M", Module},   {"*", Composite},  {"f", Code},   {"B", Block},
    {"[]", Composite}, {"", Other},     {"{}", Composite}, {"b", Scalar}, {"", Other},
    {"F", Scalar},     {"c", Scalar},   {"i", Scalar},     {"l", Scalar}, {"C", Unsigned},
    {"I", Unsigned},   {"L", Unsigned}, {"v", Code},       {"f", Code},   {"ML", Module},
}};

// Default list: 0 module, 1 function, 2 block, 3 bit, 4 to 9 the integers, 10 float, 11 pointer,
// 12 array, 13 structure, 14 "Global Symbols", 15 unknown, 16 label.
constexpr std::array<Picture, 17> DefaultPictures{{
    {"M", Module},
    {"f", Code},
    {"B", Block},
    {"b", Scalar},
    {"c", Scalar},
    {"C", Unsigned},
    {"i", Scalar},
    {"I", Unsigned},
    {"l", Scalar},
    {"L", Unsigned},
    {"F", Scalar},
    {"*", Composite},
    {"[]", Composite},
    {"{}", Composite},
    {"G", Root},
    {"?", Other},
    {"@", Code},
}};

QIcon Draw(const Picture &picture) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(picture.Colour));
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(picture.Text[0] != '\0' && picture.Text[1] != '\0' ? 8 : 11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(picture.Text));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon SymbolImage(bool legacy, int index) {
    const std::size_t count = legacy ? LegacyPictures.size() : DefaultPictures.size();
    if (index < 0 || std::size_t(index) >= count) return QIcon();
    // Drawn once: every node of a kind shows the same picture.
    static std::map<std::pair<bool, int>, QIcon> drawn;
    auto [at, added] = drawn.try_emplace({legacy, index});
    if (added)
        at->second = Draw(legacy ? LegacyPictures[std::size_t(index)] : DefaultPictures[std::size_t(index)]);
    return at->second;
}
