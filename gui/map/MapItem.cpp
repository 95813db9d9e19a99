/*
 * Draws a MapView model in a QQuickPaintedItem and keeps the drawing in step with the model.
 * attach puts an observer on the map, and watchContents puts one on each annotation, its view and
 * accessories, and each overlay view. Any of them queues a single sync, which rewatches the
 * contents, reapplies the model's region if it differs from the last one applied, repaints and
 * emits the property signals. Moves by a person (drag, wheel, double click, zoomBy, panBy,
 * showPlace) change the viewport first and then write its region back into the model. Tiles are
 * requested in requestTiles and only peeked in paint, which draws tiles, then polylines, then
 * markers.
 */
#include "gui/map/MapItem.h"

#include "gui/adapters/ImageConversion.h"
#include "gui/adapters/MapViewAdapter.h"
#include "gui/map/TileLoader.h"
#include "platform/maps/PinAnnotationView.h"
#include "platform/maps/PolylineView.h"
#include "platform/maps/UserLocation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <QAccessible>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kelpa::gui {

namespace ui = platform::ui;
using platform::Annotation;
using platform::AnnotationView;
using platform::MapView;

namespace {
// Pins stand on their coordinate: a round head above a point.
constexpr double kPinHead = 9;
// Pin height in pixels, from the standing point to the top of the head; kDotRadius is the radius
// of the user-location dot.
constexpr double kPinHeight = 30;
constexpr double kDotRadius = 8;
// Manhattan distance in pixels a press must travel before it counts as a drag instead of a tap.
constexpr double kDragThreshold = 6;
// From this zoom (streets) a member's name tag carries the picture, at this side.
constexpr double kPictureZoom = 15;
constexpr double kTagPicture = 18;
const QColor kLand(0xec, 0xe8, 0xdf);
const QColor kGrid(0xdc, 0xd7, 0xcc);

// A PinAnnotationView gives its pinColor; any other view, and a red pin, get the red shade.
QColor pinColour(const AnnotationView& view) {
    const auto* pin = dynamic_cast<const platform::PinAnnotationView*>(&view);
    switch (pin ? pin->pinColor() : platform::PinAnnotationView::red) {
        case platform::PinAnnotationView::green: return QColor(0x2e, 0x9d, 0x3f);
        case platform::PinAnnotationView::purple: return QColor(0x8e, 0x3c, 0xb8);
        default: return QColor(0xd9, 0x30, 0x25);
    }
}

// The device's own position is drawn as a dot and takes taps in a 28-pixel square, instead of as a
// pin.
bool isUserLocation(const Annotation& annotation) { return dynamic_cast<const platform::UserLocation*>(&annotation); }

QPointF toQt(ui::Point p) { return {p.x, p.y}; }
}  // namespace

// Only the left button reaches the mouse handlers. The current accessibility state is read before
// the item registers for changes, so markers() can skip its work while no assistive technology
// listens.
MapItem::MapItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
    setFlag(ItemIsFocusScope, false);
    accessibilityActive_ = QAccessible::isActive();
    QAccessible::installActivationObserver(this);
}

// The activation observer is removed so QAccessible does not call into a destroyed item; detach
// drops the map and content observers.
MapItem::~MapItem() {
    QAccessible::removeActivationObserver(this);
    detach();
}

// viewChanged makes QML read markers again; that list stays empty while accessibility is off.
void MapItem::accessibilityActiveChanged(bool active) {
    accessibilityActive_ = active;
    emit viewChanged();
}

// Any QObject is stored, but only a MapViewAdapter supplies a map. Any other object leaves the
// item with no map, so it draws tiles only. The immediate sync makes the watchers, region and
// properties follow the new map.
void MapItem::setAdapter(QObject* adapter) {
    if (adapter == adapter_) return;
    detach();
    adapter_ = adapter;
    if (auto* mapAdapter = qobject_cast<MapViewAdapter*>(adapter)) attach(mapAdapter->mapView());
    emit adapterChanged();
    sync();
}

QObject* MapItem::tiles() const { return tiles_; }

void MapItem::setTiles(QObject* tiles) {
    // An object that is not a TileLoader is stored as null. Cutting the old connections stops a
    // previous loader from triggering repaints or requests.
    auto* loader = qobject_cast<TileLoader*>(tiles);
    if (loader == tiles_) return;
    if (tiles_) disconnect(tiles_, nullptr, this, nullptr);
    tiles_ = loader;
    if (tiles_) {
        // A loaded tile only needs a repaint, since paint peeks at it; a due retry asks again for
        // every visible tile.
        connect(tiles_, &TileLoader::tileLoaded, this, [this] { update(); });
        connect(tiles_, &TileLoader::retryDue, this, [this] { requestTiles(); });
    }
    emit tilesChanged();
    requestTiles();
    update();
}

// Only a weak reference is kept, so the item never keeps the model alive. The observer holds a
// QPointer and does nothing once the item is gone.
void MapItem::attach(const std::shared_ptr<MapView>& map) {
    map_ = map;
    if (!map) return;
    QPointer<MapItem> self(this);
    mapObserver_ = map->observe([self] {
        if (self) self->scheduleSync();
    });
    // Clearing the applied region makes the next applyRegion take the new map's region even when
    // it equals the old map's.
    appliedRegion_.reset();
}

void MapItem::detach() {
    unwatchContents();
    // The observer is removed only if the map still exists; the id returns to its initial 0.
    if (auto map = map_.lock()) map->unobserve(mapObserver_);
    map_.reset();
    mapObserver_ = 0;
}

// Any number of notifications before the event loop runs collapse into one queued sync.
// syncPending_ is cleared at the start of sync, so a change raised during sync queues another.
void MapItem::scheduleSync() {
    if (syncPending_) return;
    syncPending_ = true;
    QMetaObject::invokeMethod(this, [this] { sync(); }, Qt::QueuedConnection);
}

void MapItem::sync() {
    syncPending_ = false;
    // Watchers are rebuilt on each sync because annotations, overlays and accessories may have
    // been added or replaced since the last one.
    watchContents();
    applyRegion(false);
    update();
    emit viewChanged();
    emit calloutChanged();
}

void MapItem::unwatchContents() {
    for (auto& [weak, id] : watchedViews_) {
        if (auto view = weak.lock()) view->unobserve(id);
    }
    for (auto& [weak, id] : watchedAnnotations_) {
        if (auto annotation = weak.lock()) annotation->unobserve(id);
    }
    watchedViews_.clear();
    watchedAnnotations_.clear();
}

// Markers move and get their pictures and accessories after the map took them.
void MapItem::watchContents() {
    // Earlier registrations are dropped first, so observers do not pile up across syncs.
    unwatchContents();
    auto map = this->map();
    if (!map) return;
    QPointer<MapItem> self(this);
    auto schedule = [self] {
        if (self) self->scheduleSync();
    };
    // Accessory views are optional; a null one is skipped.
    auto watchView = [&](const std::shared_ptr<ui::View>& view) {
        if (view) watchedViews_.emplace_back(view, view->observe(schedule));
    };
    for (const auto& annotation : map->annotations()) {
        watchedAnnotations_.emplace_back(annotation, annotation->observe(schedule));
        if (auto view = map->viewForAnnotation(annotation)) {
            watchView(view);
            watchView(view->leftCalloutAccessoryView());
            watchView(view->rightCalloutAccessoryView());
        }
    }
    for (const auto& overlay : map->overlays()) watchView(map->viewForOverlay(overlay));
}

void MapItem::applyRegion(bool force) {
    auto map = this->map();
    // A region cannot be fitted to a zero-sized item; it waits until geometryChange gives the item
    // a size.
    if (!map || width() <= 0 || height() <= 0) return;
    const auto region = map->region();
    // Without force an unchanged region is not reapplied. The sync that follows a person's own
    // setRegion therefore does not undo their pan.
    if (!force && appliedRegion_ && *appliedRegion_ == region) return;
    viewport_.setRegion(region);
    appliedRegion_ = region;
    // The model's region governs again, so later resizes refit it.
    movedByPerson_ = false;
    viewMoved();
}

void MapItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    viewport_.setSize(newGeometry.width(), newGeometry.height());
    // Until a person moves the map, the model's region fits whatever size the item gets.
    if (!movedByPerson_) applyRegion(true);
    else viewMoved();
}

void MapItem::viewMoved() {
    requestTiles();
    update();
    emit viewChanged();
    emit calloutChanged();
}

void MapItem::zoomBy(double factor, double x, double y) {
    viewport_.zoomAround({x, y}, factor);
    movedByPerson();
}

void MapItem::panBy(double dx, double dy) {
    viewport_.panBy(dx, dy);
    movedByPerson();
}

// Marking the move stops resizes from refitting the model's region. appliedRegion_ is read back
// from the model rather than taken from the viewport, so the sync the model's observer then queues
// compares against exactly what the model holds and finds nothing to apply.
void MapItem::movedByPerson() {
    movedByPerson_ = true;
    // The model keeps what the person looks at, so a page made anew (another tab and back)
    // opens where they left it, and the screen knows the region shown.
    if (auto map = this->map()) {
        map->setRegion(viewport_.region(), false);
        appliedRegion_ = map->region();
    }
    viewMoved();
}

// Centre and zoom are set directly and then go through movedByPerson, so the model gets the region
// and resizes stop refitting it.
void MapItem::showPlace(double latitude, double longitude, double zoom) {
    viewport_.setCenter({latitude, longitude});
    viewport_.setZoom(zoom);
    movedByPerson();
}

// Annotations are walked from last to first, so of overlapping markers the one later in the
// model's list is hit. Hidden markers and markers without a view are skipped.
std::shared_ptr<Annotation> MapItem::annotationAt(QPointF point) const {
    auto map = this->map();
    if (!map) return nullptr;
    auto annotations = map->annotations();
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
        auto view = map->viewForAnnotation(*it);
        if (!view || view->isHidden()) continue;
        if (markerRect(**it, *view).contains(point)) return *it;
    }
    return nullptr;
}

// Tap areas by marker type. The user location takes a 28-pixel square centred on the point, and an
// image marker takes the image centred on the point. A pin takes 4 px beside its head and from 4
// px above its top to 2 px below the point: a pin at (100, 200) takes taps from (87, 166) to (113,
// 202).
QRectF MapItem::markerRect(const Annotation& annotation, const AnnotationView& view) const {
    const QPointF at = toQt(viewport_.project(annotation.coordinate()));
    if (isUserLocation(annotation)) return QRectF(at.x() - 14, at.y() - 14, 28, 28);
    if (auto image = ImageConversion::toQImage(view.image()); !image.isNull()) {
        return QRectF(at.x() - image.width() / 2.0, at.y() - image.height() / 2.0, image.width(), image.height());
    }
    return QRectF(at.x() - kPinHead - 4, at.y() - kPinHeight - 4, 2 * kPinHead + 8, kPinHeight + 6);
}

QVariantList MapItem::markers() const {
    QVariantList list;
    auto map = this->map();
    // Only for a screen reader or automation that is listening: a pan would otherwise remake
    // every marker's object on every frame for nobody.
    if (!map || !accessibilityActive_) return list;
    // Only markers whose rectangle overlaps the item are listed; an annotation without a title
    // gets an empty name.
    const QRectF shown(0, 0, width(), height());
    for (const auto& annotation : map->annotations()) {
        auto view = map->viewForAnnotation(annotation);
        if (!view || view->isHidden()) continue;
        const QRectF rect = markerRect(*annotation, *view);
        if (!shown.intersects(rect)) continue;
        const QString name = isUserLocation(*annotation) ? QStringLiteral("Your position")
                                                          : QString::fromStdString(annotation->title().value_or(""));
        list.append(QVariantMap{{"name", name}, {"x", rect.x()}, {"y", rect.y()}, {"width", rect.width()},
                                {"height", rect.height()}});
    }
    return list;
}

void MapItem::tapAt(double x, double y) {
    auto map = this->map();
    if (!map) return;
    // A hit selects only that annotation. A miss deselects each annotation the map reports as
    // selected.
    if (auto hit = annotationAt({x, y})) {
        map->selectAnnotation(hit, true);
        return;
    }
    for (const auto& selected : map->selectedAnnotations()) map->deselectAnnotation(selected, true);
}

// Only the first selected annotation counts, and only while its view shows the callout and is not
// hidden. Every callout property goes through this, so they all read as empty together.
std::shared_ptr<AnnotationView> MapItem::selectedView() const {
    auto map = this->map();
    if (!map) return nullptr;
    auto selected = map->selectedAnnotations();
    if (selected.empty()) return nullptr;
    auto view = map->viewForAnnotation(selected.front());
    return view && view->isShowingCallout() && !view->isHidden() ? view : nullptr;
}

bool MapItem::calloutVisible() const { return selectedView() != nullptr; }

QString MapItem::calloutTitle() const {
    auto view = selectedView();
    return view ? QString::fromStdString(view->annotation()->title().value_or("")) : QString();
}

QString MapItem::calloutSubtitle() const {
    auto view = selectedView();
    return view ? QString::fromStdString(view->annotation()->subtitle().value_or("")) : QString();
}

QImage MapItem::calloutImage() const {
    auto view = selectedView();
    // The picture is the left accessory when that is an ImageView; any other accessory, or a
    // hidden one, gives a null image and makes calloutHasImage false.
    auto* image = view ? dynamic_cast<ui::ImageView*>(view->leftCalloutAccessoryView().get()) : nullptr;
    if (!image || image->isHidden()) return {};
    return ImageConversion::toQImage(image->image());
}

bool MapItem::calloutHasDetail() const {
    auto view = selectedView();
    // The detail button exists only when the right accessory is a visible ui::Control.
    auto* control = view ? dynamic_cast<ui::Control*>(view->rightCalloutAccessoryView().get()) : nullptr;
    return control && !control->isHidden();
}

QString MapItem::calloutDetailName() const {
    auto view = selectedView();
    if (!view || !view->rightCalloutAccessoryView()) return {};
    const auto name = view->rightCalloutAccessoryView()->accessibleName();
    // An accessory without an accessible name is announced as "Details".
    return QString::fromStdString(name.empty() ? "Details" : name);
}

QPointF MapItem::calloutAnchor() const {
    auto view = selectedView();
    if (!view) return {};
    const QPointF at = toQt(viewport_.project(view->annotation()->coordinate()));
    // For the device's position, the anchor is 4 px above the dot's edge: 12 px above the point.
    if (isUserLocation(*view->annotation())) return {at.x(), at.y() - kDotRadius - 4};
    if (auto image = ImageConversion::toQImage(view->image()); !image.isNull()) return {at.x(), at.y() - image.height() / 2.0};
    return {at.x(), at.y() - kPinHeight};
}

int MapItem::annotationCount() const {
    auto map = this->map();
    return map ? static_cast<int>(map->annotations().size()) : 0;
}

bool MapItem::tapCalloutDetail() {
    auto map = this->map();
    auto view = selectedView();
    auto* control = view ? dynamic_cast<ui::Control*>(view->rightCalloutAccessoryView().get()) : nullptr;
    // Returns false when there is no map or no open callout with a Control on its right; otherwise
    // the map handles the accessory tap.
    if (!map || !control) return false;
    map->tapCalloutAccessory(*view, *control);
    return true;
}

// Asked for on the main thread: paint() may run on the render thread, where the loader (and
// its network access) must not be used, only read while the main thread waits.
void MapItem::requestTiles() {
    // Nothing is requested while the item has no size; each visible tile is then asked for through
    // tile().
    if (!tiles_ || width() <= 0 || height() <= 0) return;
    for (const auto& tile : viewport_.visibleTiles()) tiles_->tile(tile.z, tile.x, tile.y);
}

void MapItem::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    paintTiles(*painter);
    if (auto map = this->map()) {
        paintOverlays(*painter, *map);
        paintAnnotations(*painter, *map);
    }
}

void MapItem::paintTiles(QPainter& painter) {
    // The land colour fills first, so any area no tile covers still shows land.
    painter.fillRect(QRectF(0, 0, width(), height()), kLand);
    for (const auto& tile : viewport_.visibleTiles()) {
        const QRectF target(tile.rect.x, tile.rect.y, tile.rect.width, tile.rect.height);
        QImage image = tiles_ ? tiles_->peek(tile.z, tile.x, tile.y) : QImage();
        if (!image.isNull()) {
            painter.drawImage(target, image);
            continue;
        }
        // A coarser tile already at hand stands in, enlarged, while this one loads.
        bool covered = false;
        // Looks at up to four coarser levels and takes the nearest one held. Example: tile (z 10,
        // x 613, y 402) at up 1 becomes parent (9, 306, 201). Since 613 & 1 is 1 and 402 & 1 is 0,
        // a 256-pixel parent gives the 128-pixel source square at (128, 0), enlarged into the
        // target.
        for (int up = 1; tiles_ && up <= 4 && tile.z - up >= 0 && !covered; ++up) {
            QImage parent = tiles_->peek(tile.z - up, tile.x >> up, tile.y >> up);
            if (parent.isNull()) continue;
            const double part = parent.width() / std::exp2(up);
            const QRectF source((tile.x & ((1 << up) - 1)) * part, (tile.y & ((1 << up) - 1)) * part, part, part);
            painter.drawImage(target, parent, source);
            covered = true;
        }
        if (!covered) {
            // Without tiles a faint grid still shows the map moving.
            painter.setPen(QPen(kGrid, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(target);
        }
    }
}

void MapItem::paintOverlays(QPainter& painter, const MapView& map) {
    for (const auto& overlay : map.overlays()) {
        // Only PolylineView overlays are drawn; a line with fewer than two points is skipped.
        auto view = std::dynamic_pointer_cast<platform::PolylineView>(map.viewForOverlay(overlay));
        if (!view || view->isHidden()) continue;
        auto polyline = view->polyline();
        if (!polyline || polyline->pointCount() < 2) continue;
        QPainterPath path;
        bool first = true;
        for (const auto& coordinate : polyline->coordinates()) {
            const QPointF at = toQt(viewport_.project(coordinate));
            if (first) path.moveTo(at);
            else path.lineTo(at);
            first = false;
        }
        const auto& c = view->strokeColor();
        // The stroke's alpha is multiplied by the view's alpha: 0.8 and 0.5 draw at 0.4. The pen
        // is at least 1 px wide.
        QColor colour = QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                                         static_cast<float>(c.blue), static_cast<float>(c.alpha * view->alpha()));
        QPen pen(colour, std::max(1.0, view->lineWidth()), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
}

void MapItem::paintAnnotations(QPainter& painter, const MapView& map) {
    const auto selected = map.selectedAnnotations();
    // The device's own position goes under the pins.
    std::vector<std::shared_ptr<Annotation>> order = map.annotations();
    // stable_partition moves user locations to the front, so they are drawn first and lie under
    // the pins, while the other markers keep the model's order.
    std::stable_partition(order.begin(), order.end(), [](const auto& a) { return isUserLocation(*a); });
    for (const auto& annotation : order) {
        auto view = map.viewForAnnotation(annotation);
        if (!view || view->isHidden()) continue;
        const QPointF at = toQt(viewport_.project(annotation->coordinate()));
        // The 60-pixel margin lets a marker standing just outside the item still draw the part
        // that reaches in.
        if (at.x() < -60 || at.y() < -60 || at.x() > width() + 60 || at.y() > height() + 60) continue;
        const bool isSelected = !selected.empty() && selected.front() == annotation;
        // Each marker takes its view's alpha; opacity goes back to 1 after the marker.
        painter.setOpacity(view->alpha());
        if (isUserLocation(*annotation)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x1e, 0x88, 0xe5, 50));
            painter.drawEllipse(at, 22.0, 22.0);
            painter.setBrush(Qt::white);
            painter.drawEllipse(at, kDotRadius + 3, kDotRadius + 3);
            painter.setBrush(QColor(0x1e, 0x88, 0xe5));
            painter.drawEllipse(at, kDotRadius, kDotRadius);
        } else if (auto image = ImageConversion::toQImage(view->image()); !image.isNull()) {
            painter.drawImage(QPointF(at.x() - image.width() / 2.0, at.y() - image.height() / 2.0), image);
        } else {
            // A selected pin is drawn 1.2 times larger: head radius 10.8, height 36, head centre
            // 25.2 px above the point.
            const double scale = isSelected ? 1.2 : 1.0;
            const double head = kPinHead * scale;
            const QPointF centre(at.x(), at.y() - kPinHeight * scale + head);
            // A soft shadow where the pin stands.
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 60));
            painter.drawEllipse(at, 5.0, 2.0);
            QPainterPath pin;
            pin.moveTo(at);
            // The outline runs from the point up the left side, over the head in a clockwise half
            // circle from left to right, and back down to the point.
            pin.cubicTo(QPointF(at.x() - head * 0.4, at.y() - head * 1.2), QPointF(centre.x() - head, centre.y() + head * 0.9),
                        QPointF(centre.x() - head, centre.y()));
            pin.arcTo(QRectF(centre.x() - head, centre.y() - head, 2 * head, 2 * head), 180, -180);
            pin.cubicTo(QPointF(centre.x() + head, centre.y() + head * 0.9), QPointF(at.x() + head * 0.4, at.y() - head * 1.2), at);
            const QColor colour = pinColour(*view);
            painter.setPen(QPen(colour.darker(140), 1.2));
            painter.setBrush(colour);
            painter.drawPath(pin);
            // A short title (a waypoint's number) is written in the head; others get a dot.
            const auto title = QString::fromStdString(annotation->title().value_or(""));
            // One or two characters fit in the head. The font is sized from the head radius: 9 px
            // unselected, 11 px selected.
            if (!title.isEmpty() && title.size() <= 2) {
                QFont font = painter.font();
                font.setPixelSize(static_cast<int>(head * 1.05));
                font.setBold(true);
                painter.setFont(font);
                painter.setPen(Qt::white);
                painter.drawText(QRectF(centre.x() - head, centre.y() - head, 2 * head, 2 * head), Qt::AlignCenter,
                                 title);
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(255, 255, 255, 220));
                painter.drawEllipse(centre, head * 0.38, head * 0.38);
                // The view's label wins over the title. A tag is drawn only when the label is not
                // empty, and it carries a picture only from kPictureZoom on and only when the left
                // accessory is an ImageView.
                const auto label = view->label() ? QString::fromStdString(*view->label()) : title;
                // Zoomed in to the streets there is room for the member's picture too.
                QImage picture;
                if (viewport_.zoom() >= kPictureZoom) {
                    if (auto* face = dynamic_cast<ui::ImageView*>(view->leftCalloutAccessoryView().get()))
                        picture = ImageConversion::toQImage(face->image());
                }
                // The tag starts 3 px to the right of the head's edge, centred on the head.
                if (!label.isEmpty()) paintNameTag(painter, QPointF(centre.x() + head + 3, centre.y()), label, picture);
            }
        }
        painter.setOpacity(1.0);
    }
}

void MapItem::paintNameTag(QPainter& painter, QPointF left, const QString& name, const QImage& picture) {
    // Who a pin is, without opening its callout: the name on a light tag beside the head, with
    // the picture in a circle at its start when there is one.
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // Long names are cut to 200 px with an ellipsis. The tag is the text's width plus 10 px, plus
    // 22 px with a picture. Its height is the font's height plus 4, and at least 22 px with a
    // picture.
    const QString shown = metrics.elidedText(name, Qt::ElideRight, 200);
    const double side = picture.isNull() ? 0 : kTagPicture;
    const double height = std::max(metrics.height() + 4, side + 4);
    const QRectF tag(left.x(), left.y() - height / 2, metrics.horizontalAdvance(shown) + 10 + (side ? side + 4 : 0),
                     height);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRoundedRect(tag, 4, 4);
    QRectF text = tag;
    if (side) {
        const QRectF face(tag.left() + 3, tag.center().y() - side / 2, side, side);
        QPainterPath circle;
        circle.addEllipse(face);
        painter.save();
        // The clip is saved and restored so only the picture is clipped to the circle; the text
        // rectangle then starts 1 px past it.
        painter.setClipPath(circle, Qt::IntersectClip);
        painter.drawImage(face, picture);
        painter.restore();
        text.setLeft(face.right() + 1);
    }
    painter.setPen(QColor(0x21, 0x21, 0x21));
    painter.drawText(text, Qt::AlignCenter, shown);
}

void MapItem::mousePressEvent(QMouseEvent* event) {
    // The press point decides later between tap and drag; lastDrag_ starts there, so the first pan
    // step covers the whole way moved since the press.
    pressedAt_ = event->position();
    lastDrag_ = event->position();
    dragging_ = false;
    // Keyboard focus comes to the map, so its key bindings work after a click.
    forceActiveFocus(Qt::MouseFocusReason);
    event->accept();
}

void MapItem::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) return;
    const QPointF at = event->position();
    if (!dragging_ && (at - *pressedAt_).manhattanLength() > kDragThreshold) {
        dragging_ = true;
        // Keeping the grab stops ancestors such as a Flickable from taking the drag away from the
        // map.
        setKeepMouseGrab(true);
    }
    if (dragging_) {
        panBy(at.x() - lastDrag_.x(), at.y() - lastDrag_.y());
        lastDrag_ = at;
    }
    event->accept();
}

void MapItem::mouseReleaseEvent(QMouseEvent* event) {
    // Only a press that never became a drag counts as a tap; the grab is released for the next
    // gesture.
    if (pressedAt_ && !dragging_) tapAt(event->position().x(), event->position().y());
    pressedAt_.reset();
    dragging_ = false;
    setKeepMouseGrab(false);
    event->accept();
}

void MapItem::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click zooms in by a factor of 2 about the clicked point.
    zoomBy(2, event->position().x(), event->position().y());
    event->accept();
}

void MapItem::wheelEvent(QWheelEvent* event) {
    // Half a level per notch of a wheel; touchpads report pixels.
    const double steps = event->angleDelta().y() != 0 ? event->angleDelta().y() / 240.0 : event->pixelDelta().y() / 100.0;
    if (steps != 0) zoomBy(std::exp2(steps), event->position().x(), event->position().y());
    event->accept();
}

}  // namespace kelpa::gui
