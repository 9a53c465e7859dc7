// Contrast ratios and readable text colours.
#include "Contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double linearChannel(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

bool isGrey(const QColor& colour) {
    const int high = std::max({colour.red(), colour.green(), colour.blue()});
    const int low = std::min({colour.red(), colour.green(), colour.blue()});
    return high - low < 32;
}

QColor blend(const QColor& from, const QColor& to, double share) {
    const auto channel = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

// Steps of the blend from a laid-out colour towards a readable end.
constexpr int kBlendSteps = 64;

} // namespace

double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF()) +
           0.0722 * linearChannel(rgb.blueF());
}

double contrastRatio(const QColor& first, const QColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double keptContrastFor(const QColor& laidOut) {
    const QColor rgb = laidOut.toRgb();
    const bool pureRed = rgb == QColor(255, 0, 0);
    const bool pureBlue = rgb == QColor(0, 0, 255);
    return pureRed || pureBlue ? kLaidOutColourContrast : kReadableContrast;
}

QColor readableTextColour(const QColor& wanted, const QColor& background, double minimum,
                          const QColor& plainText) {
    if (contrastRatio(wanted, background) >= minimum)
        return wanted;
    // One of black and white always reaches 4.58 against any colour.
    const QColor extreme =
        contrastRatio(Qt::white, background) >= contrastRatio(Qt::black, background)
            ? QColor(Qt::white)
            : QColor(Qt::black);
    const QColor end =
        contrastRatio(plainText, background) >= kReadableContrast ? plainText : extreme;
    if (isGrey(wanted))
        return end;
    for (int step = 1; step < kBlendSteps; ++step) {
        const QColor blended = blend(wanted, end, double(step) / kBlendSteps);
        if (contrastRatio(blended, background) >= kReadableContrast)
            return blended;
    }
    return end;
}

QPalette lightFace() {
    const QColor face(240, 240, 240);
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    const QColor shadow(160, 160, 160);
    const QColor darkShadow(105, 105, 105);
    const QColor greyText(109, 109, 109);
    QPalette palette(black, face, white, shadow, QColor(227, 227, 227), black, white, white, face);
    palette.setColor(QPalette::Midlight, QColor(227, 227, 227));
    palette.setColor(QPalette::Dark, shadow);
    palette.setColor(QPalette::Mid, shadow);
    palette.setColor(QPalette::Shadow, darkShadow);
    palette.setColor(QPalette::Highlight, QColor(0, 102, 204));
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::Link, QColor(0, 0, 255));
    palette.setColor(QPalette::LinkVisited, QColor(128, 0, 128));
    palette.setColor(QPalette::AlternateBase, QColor(245, 245, 245));
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::ToolTipText, black);
    palette.setColor(QPalette::PlaceholderText, greyText);
    // Greyed controls as the classic desktop greys them.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        palette.setColor(QPalette::Disabled, role, greyText);
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, darkShadow);
    // Set outright, so that nothing of the desktop's palette shows through.
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colourGroup = QPalette::ColorGroup(group);
            const auto colourRole = QPalette::ColorRole(role);
            if (colourRole != QPalette::NoRole)
                palette.setColor(colourGroup, colourRole, palette.color(colourGroup, colourRole));
        }
    return palette;
}
