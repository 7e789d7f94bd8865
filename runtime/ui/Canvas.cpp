/*
 * Draws in system colours over a QPainter and keeps images that can be redrawn for any pixel
 * density. TCanvas copies the widget's palette and font when it is built and starts with the
 * Window and WindowText colours. DrawText fits its text through ShownText and ElidePath.
 * TImageList holds fixed-size pixmaps or drawing functions; each drawing is rendered lazily at
 * each device pixel ratio it is asked for, cached, then drawn plain or greyed by the widget's
 * style. DrawnIcon wraps a pair of drawings in an icon engine that renders afresh at every
 * requested size. The contrast helpers decide which grey SysColor gives for GrayText.
 */
#include "Canvas.h"

#include "Paths.h"

#include <QFontMetrics>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Characters from 0x80 up are never separators, so a non-ASCII character is never cut down to a
// char that could match.
bool IsSeparator(QChar c) {
    return c.unicode() < 0x80 && IsPathSeparator(static_cast<char>(c.unicode()));
}

// Relative luminance of an sRGB colour.
double Luminance(const QColor& color) {
    // Turns a gamma-encoded channel from 0 to 1 into linear light, so white gives 1 and black
    // gives 0.
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

// Renders the normal or disabled drawing fresh for every request and caches nothing, so any size
// stays sharp.
class TDrawnIconEngine : public QIconEngine {
public:
    TDrawnIconEngine(QSize size, TImageList::Drawing normal, TImageList::Drawing disabled)
        : FSize(size), FNormal(std::move(normal)), FDisabled(std::move(disabled)) {}

    QIconEngine* clone() const override { return new TDrawnIconEngine(*this); }
    // Fits the nominal size inside the request keeping its shape: 16x16 asked at 32x24 gives
    // 24x24.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return FSize.scaled(size, Qt::KeepAspectRatio);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {FSize}; }
    // size is in device pixels here.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        // A request of 32 for a 16-pixel picture gives scale 2 and hard edges, while 24 gives 1.5
        // and turns on antialiasing. Height is scaled on its own, so a request of a different
        // shape stretches the picture.
        const qreal scale = qreal(size.width()) / FSize.width();
        if (scale != std::floor(scale))
            painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, qreal(size.height()) / FSize.height());
        (mode == QIcon::Disabled ? FDisabled : FNormal)(painter);
        return picture;
    }
    // The size is already in device pixels, so the scale argument is not needed.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override {
        return pixmap(size, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // rect is in logical pixels. The pixmap is rendered at rect size times the device ratio,
        // and then tagged with that ratio so it covers rect exactly.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), picture);
    }

private:
    QSize FSize;
    TImageList::Drawing FNormal;
    TImageList::Drawing FDisabled;
};

} // namespace

QIcon DrawnIcon(QSize size, TImageList::Drawing normal, TImageList::Drawing disabled) {
    return QIcon(new TDrawnIconEngine(size, std::move(normal), std::move(disabled)));
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The order of a and b does not matter; the 0.05 keeps black from dividing by zero, so white
    // on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor SysColor(const QPalette& palette, TSysColor color) {
    const auto active = [&](QPalette::ColorRole role) {
        return palette.color(QPalette::Active, role);
    };
    switch (color) {
    case TSysColor::BtnFace:
        return active(QPalette::Button);
    case TSysColor::BtnText:
        return active(QPalette::ButtonText);
    case TSysColor::BtnHighlight:
        return active(QPalette::Light);
    case TSysColor::BtnShadow:
        return active(QPalette::Dark);
    case TSysColor::Highlight:
        return active(QPalette::Highlight);
    case TSysColor::HighlightText:
        return active(QPalette::HighlightedText);
    case TSysColor::Window:
        return active(QPalette::Base);
    case TSysColor::WindowText:
        return active(QPalette::Text);
    case TSysColor::GrayText: {
        // Grey text still has to be read: the style's grey only when it is no paler against
        // the window colour than the platform's.
        const QColor styled = palette.color(QPalette::Disabled, QPalette::Text);
        const QColor window = active(QPalette::Base);
        // On a tie the style's grey is kept.
        return ContrastRatio(styled, window) >= ContrastRatio(ReadableGray, window) ? styled
                                                                                    : ReadableGray;
    }
    }
    // Reached only for a value outside the enum's named ones.
    return active(QPalette::Text);
}

QString ElidePath(const QFontMetrics& metrics, const QString& path, int width) {
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // The last separator that has a name after it.
    qsizetype separator = -1;
    // The loop starts at size-2 so that a trailing separator is skipped. It stops above 0 so that
    // a leading root separator does not count.
    for (qsizetype i = path.size() - 2; i > 0; --i) {
        if (IsSeparator(path.at(i))) {
            separator = i;
            break;
        }
    }
    if (separator > 0) {
        const QString last = path.mid(separator);
        const int lastWidth = metrics.horizontalAdvance(last);
        // For example, for "/home/user/docs/report.txt", "/report.txt" is kept whole if it and an
        // ellipsis fit; the part before it is then cut at the right to the width left over.
        if (lastWidth + metrics.horizontalAdvance(QChar(0x2026)) <= width)
            return metrics.elidedText(path.left(separator), Qt::ElideRight, width - lastWidth) +
                   last;
    }
    // Used when the last component is too wide or the path has no inner separator.
    return metrics.elidedText(path, Qt::ElideMiddle, width);
}

QString ShownText(const QFontMetrics& metrics, const QString& text, int width, TEllipsis ellipsis) {
    switch (ellipsis) {
    case TEllipsis::End:
        return metrics.elidedText(text, Qt::ElideRight, width);
    case TEllipsis::Path:
        return ElidePath(metrics, text, width);
    case TEllipsis::None:
        break;
    }
    // TEllipsis::None returns the text whole; DrawText's clip hides what overflows.
    return text;
}

// The palette and font are read only here, so later changes to the widget do not reach this
// canvas.
TCanvas::TCanvas(QPainter& painter, const QWidget& widget)
    : FPainter(painter), FWidget(widget), FPalette(widget.palette()), FFont(widget.font()),
      FBrush(SysColor(FPalette, TSysColor::Window)),
      FFontColor(SysColor(FPalette, TSysColor::WindowText)) {}

QStyle* TCanvas::Style() const {
    return FWidget.style();
}

void TCanvas::FillRect(const QRect& rect) {
    FPainter.fillRect(rect, FBrush);
}

// The middle is filled first and the edges are drawn over it. The light top and left lines stop
// one pixel short, so both shadow corners are dark. For a 10x10 rect the light lines run from 0 to
// 8, the shadow lines lie at 9, and the inner rect is 8x8 from (1,1).
QRect TCanvas::DrawRaisedInnerEdge(const QRect& rect) {
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    FPainter.fillRect(inner, Color(TSysColor::BtnFace));
    const QColor light = Color(TSysColor::BtnHighlight);
    const QColor shadow = Color(TSysColor::BtnShadow);
    FPainter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), light);
    FPainter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), light);
    FPainter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), shadow);
    FPainter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), shadow);
    return inner;
}

void TCanvas::DrawText(const QRect& rect, const QString& text, TEllipsis ellipsis) {
    if (rect.isEmpty())
        return;
    const QString shown =
        ShownText(QFontMetrics(FFont, FPainter.device()), text, rect.width(), ellipsis);
    // save and restore keep the clip, font and pen from leaking to the caller; the intersect clip
    // also respects any clip the caller set.
    FPainter.save();
    FPainter.setClipRect(rect, Qt::IntersectClip);
    FPainter.setFont(FFont);
    FPainter.setPen(FFontColor);
    FPainter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    FPainter.restore();
}

void TCanvas::DrawPixmap(int x, int y, const QPixmap& pixmap) {
    FPainter.drawPixmap(x, y, pixmap);
}

TImageList::TImageList(int width, int height) : FWidth(width), FHeight(height) {
    // -1 marks an empty overlay slot.
    FOverlays.fill(-1);
}

int TImageList::Add(const QPixmap& image) {
    Entry entry;
    // The image is stretched to the list's size without keeping its shape.
    entry.pixmap =
        image.size() == QSize(FWidth, FHeight)
            ? image
            : image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    FImages.push_back(std::move(entry));
    return Count() - 1;
}

int TImageList::Add(Drawing drawing) {
    Entry entry;
    entry.drawing = std::move(drawing);
    FImages.push_back(std::move(entry));
    return Count() - 1;
}

QPixmap TImageList::Image(int index, qreal ratio) const {
    if (index < 0 || index >= Count())
        return {};
    const Entry& entry = FImages[static_cast<std::size_t>(index)];
    // An added pixmap is returned as it is, whatever the ratio.
    if (!entry.drawing)
        return entry.pixmap;
    // The mutable map lets this const method fill the cache. It is keyed by the exact ratio, and
    // the reference writes straight into the map entry.
    QPixmap& picture = entry.rendered[ratio];
    if (picture.isNull()) {
        // For a 16x16 list at ratio 1.5 this is 24x24 device pixels, tagged 1.5 so that it draws
        // at 16x16.
        picture = QPixmap(QSize(FWidth, FHeight) * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        // Whole device pixels per picture pixel keep the edges sharp; anything between needs
        // smoothing.
        if (ratio != std::floor(ratio))
            painter.setRenderHint(QPainter::Antialiasing);
        // The painter ends with the if block, so the picture is complete before it is returned.
        entry.drawing(painter);
    }
    return picture;
}

qreal TImageList::RatioOf(const TCanvas& canvas) {
    const QPaintDevice* device = canvas.Painter().device();
    return device ? device->devicePixelRatioF() : 1.0;
}

void TImageList::SetOverlay(int slot, int index) {
    // A slot outside 0..OverlaySlots-1 is ignored. The index is not checked here; one outside the
    // list later draws nothing, because Image returns a null pixmap.
    if (slot >= 0 && slot < OverlaySlots)
        FOverlays[static_cast<std::size_t>(slot)] = index;
}

QPixmap TImageList::Greyed(const TCanvas& canvas, int index) const {
    const QPixmap image = Image(index, RatioOf(canvas));
    if (image.isNull())
        return image;
    QStyleOption option;
    option.palette = canvas.Palette();
    // The style makes the disabled look from the image rendered at the canvas's ratio.
    QPixmap greyed = canvas.Style()->generatedIconPixmap(QIcon::Disabled, image, &option);
    // The ratio is set again so the greyed copy draws at the source's logical size.
    greyed.setDevicePixelRatio(image.devicePixelRatio());
    return greyed;
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const {
    // A null image, from an index outside the list, draws nothing.
    const QPixmap image = enabled ? Image(index, RatioOf(canvas)) : Greyed(canvas, index);
    if (!image.isNull())
        canvas.DrawPixmap(x, y, image);
}

void TImageList::DrawOverlay(TCanvas& canvas, int x, int y, int index, int slot,
                             bool enabled) const {
    // The base image is drawn first, then the overlay at the same corner on top, both in the same
    // enabled state.
    Draw(canvas, x, y, index, enabled);
    if (slot >= 0 && slot < OverlaySlots && FOverlays[static_cast<std::size_t>(slot)] >= 0)
        Draw(canvas, x, y, FOverlays[static_cast<std::size_t>(slot)], enabled);
}

} // namespace ui
