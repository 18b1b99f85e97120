#pragma once
// The width a line edit's text takes and the width the edit gives it, for the tests that check forms show
// their texts whole.

#include <QLineEdit>
#include <QMargins>
#include <QRect>
#include <QStyle>
#include <QStyleOptionFrame>
#include <utility>

// {text width, room}: the room is the edit's contents without the frame, the text margins and the edit's
// own margin of two pixels on either side.
inline std::pair<int, int> LineEditTextWidths(const QLineEdit *edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return {edit->fontMetrics().horizontalAdvance(edit->text()),
            contents.width() - margins.left() - margins.right() - 2 * 2};
}
