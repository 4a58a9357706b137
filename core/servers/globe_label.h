#pragma once

#include <QFont>
#include <QStaticText>
#include <QString>

class QPaintDevice;

namespace kelvane {

// A marker label's text, laid out once and kept: a size in logical pixels (12.5 bold for a
// selected or focused marker, 11 semi-bold otherwise) whatever the device's resolution, with a
// line box exactly one font size high.
struct GlobeLabelText
{
    QFont font;
    QStaticText text;
    double width = 0; // advance of the text
    double height = 0; // the line box: the font size
    double baselineTop = 0; // from the top of the line box to the top of the laid-out text

    // Laid out for `device`'s resolution and kept for later frames; the reference is valid
    // until the next call.
    static const GlobeLabelText &get(const QString &text, bool strong, const QPaintDevice *device);
};

} // namespace kelvane
