/*
 * A QML item that paints a QImage centered in its bounds, scaled to fit or to fill, with optional
 * rounded corners. Each setter ignores an unchanged value, and otherwise signals the change and
 * schedules a repaint.
 */
#include "gui/ImageItem.h"

#include <QPainter>
#include <QPainterPath>

namespace kelpa::gui {

ImageItem::ImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void ImageItem::setImage(const QImage& image) {
    // Compares cache keys, so assigning a copy of the same image does nothing, while an image with
    // equal pixels but another key still repaints.
    if (image.cacheKey() == image_.cacheKey()) return;
    image_ = image;
    emit imageChanged();
    update();
}

void ImageItem::setRadius(double radius) {
    if (radius == radius_) return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

void ImageItem::setCrop(bool crop) {
    if (crop == crop_) return;
    crop_ = crop;
    emit cropChanged();
    update();
}

void ImageItem::paint(QPainter* painter) {
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    // An item that is not smooth (a QR code) keeps its pixels' hard edges when scaled.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth());
    const QRectF bounds(0, 0, width(), height());
    // E.g. a 200x100 image in a 100x100 item: fit gives 100x50 at y 25, crop gives 200x100 at x
    // -50.
    const QSizeF size = image_.size().scaled(bounds.size().toSize(), crop_ ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
                        size.height());
    if (radius_ > 0) {
        QPainterPath clip;
        // The clip is the overlap of the item and the image, so the rounded corners sit on the
        // image's edges when it fits and on the item's edges when it is cropped.
        clip.addRoundedRect(bounds.intersected(target), radius_, radius_);
        painter->setClipPath(clip);
    }
    painter->drawImage(target, image_);
}

}  // namespace kelpa::gui
