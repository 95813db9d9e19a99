/*
 * Tests the map item that shows a platform MapView through a MapViewAdapter: following the model's
 * region, panning, pinch and wheel zoom, taps that select pins, callouts and tile fetching. The
 * fixture gives the MapView an Owner delegate, sizes the item to 390×300, attaches the adapter and
 * sets a 0.1° region around 48°N 11°E. Owner records what the map reports back, so tests compare
 * its lists. Tests let model changes reach the item with spinOnce, while calls on the item itself
 * such as panBy, zoomBy and tapAt are checked right away.
 */
#include "QtApp.h"
#include "TestEnvironment.h"
#include "gui/adapters/MapViewAdapter.h"
#include "gui/map/MapItem.h"
#include "gui/map/TileLoader.h"
#include "platform/maps/MapView.h"
#include "platform/maps/PinAnnotationView.h"
#include "platform/maps/PointAnnotation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QSignalSpy>
#include <QWheelEvent>

#include <functional>

namespace kelpa::testing {
namespace {

using namespace gui;
using platform::LocationCoordinate2D;

// Records what the map tells its owner, and gives waypoints a details button.
class Owner : public platform::MapViewDelegate {
public:
    // Makes a pin that can show a callout, with a detail-disclosure button on its right. Each call
    // replaces `details`, so it holds the button of the view made last.
    std::shared_ptr<platform::AnnotationView> viewForAnnotation(platform::MapView&,
                                                               const std::shared_ptr<platform::Annotation>& a) override {
        auto pin = std::make_shared<platform::PinAnnotationView>(a, std::nullopt);
        pin->setCanShowCallout(true);
        details = std::make_shared<platform::ui::Button>("details", platform::ui::Button::Type::detailDisclosure);
        pin->setRightCalloutAccessoryView(details);
        return pin;
    }
    // Titles are kept in selection order, with an empty string for an untitled annotation, so
    // tests can compare whole lists.
    void didSelectAnnotationView(platform::MapView&, platform::AnnotationView& view) override {
        selected.push_back(view.annotation()->title().value_or(""));
    }
    // Only counted: the tap test needs how many deselections there were, not which.
    void didDeselectAnnotationView(platform::MapView&, platform::AnnotationView&) override { ++deselections; }
    void calloutAccessoryControlTapped(platform::MapView&, platform::AnnotationView& view, platform::ui::Control&) override {
        tapped.push_back(view.annotation()->title().value_or(""));
    }

    std::shared_ptr<platform::ui::Button> details;
    std::vector<std::string> selected;
    std::vector<std::string> tapped;
    int deselections = 0;
};

class MapItemTest : public ::testing::Test {
protected:
    // Every test starts from a 390×300 item showing a 0.1° by 0.1° span set without animation;
    // spinOnce hands that region to the item before the test body runs.
    void SetUp() override {
        qtApp();
        map->setDelegate(owner);
        item.setSize(QSizeF(390, 300));
        item.setAdapter(&adapter);
        map->setRegion(platform::CoordinateRegionMake({48.0, 11.0}, {0.1, 0.1}), false);
        spinOnce();
    }
    // Converts a coordinate to item pixels through the current viewport, so taps can aim at a
    // pin's point.
    QPointF at(LocationCoordinate2D c) {
        const auto p = item.viewport().project(c);
        return {p.x, p.y};
    }

    TestEnvironment t;
    std::shared_ptr<platform::MapView> map = std::make_shared<platform::MapView>("map");
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    // The item keeps the adapter's address. Members are destroyed in reverse order, so `item` goes
    // before the adapter it points at.
    MapViewAdapter adapter{map, nullptr};
    MapItem item;
};

TEST_F(MapItemTest, TheViewFollowsTheRegionTheModelSets) {
    EXPECT_NEAR(item.viewport().center().latitude, 48.0, 1e-6);
    EXPECT_NEAR(item.viewport().center().longitude, 11.0, 1e-6);
    // The new span is 0.01° against 0.1° on the same size, which needs more pixels per degree, so
    // only a higher zoom is checked.
    const double zoomed = item.zoom();
    map->setRegion(platform::CoordinateRegionMake({52.5, 13.4}, {0.01, 0.01}), true);
    spinOnce();
    EXPECT_NEAR(item.viewport().center().latitude, 52.5, 1e-6);
    EXPECT_GT(item.zoom(), zoomed);
}

TEST_F(MapItemTest, PanningStaysUntilTheModelSetsAnotherRegion) {
    // Dragging the content 100 px to the right brings land from the west into the middle, so the
    // center's longitude drops below 11.
    item.panBy(100, 0);
    const auto panned = item.viewport().center();
    EXPECT_LT(panned.longitude, 11.0);
    // Something else on the map changes: what the person looks at stays.
    map->addAnnotation(std::make_shared<platform::PointAnnotation>(LocationCoordinate2D{48.0, 11.0}, "A"));
    spinOnce();
    // Exact equality: a model change that is not a region must leave the viewport untouched.
    EXPECT_EQ(item.viewport().center(), panned);
    map->setRegion(platform::CoordinateRegionMake({48.2, 11.2}, {0.1, 0.1}), false);
    spinOnce();
    EXPECT_NEAR(item.viewport().center().longitude, 11.2, 1e-6);
}

TEST_F(MapItemTest, UntilAPersonMovesItTheRegionFitsWhateverSizeTheItemGets) {
    const double small = item.zoom();
    item.setSize(QSizeF(780, 600));  // laid out anew, larger
    // Doubling both sides from 390×300 to 780×600 fits the same span at one zoom level more,
    // because each level doubles the pixels per degree.
    EXPECT_NEAR(item.zoom(), small + 1, 1e-6);
    EXPECT_NEAR(item.viewport().center().longitude, 11.0, 1e-6);
    item.panBy(50, 0);
    const auto moved = item.viewport().center();
    const double zoom = item.zoom();
    // Once panned, the view belongs to the person: shrinking back keeps the center and zoom
    // exactly.
    item.setSize(QSizeF(390, 300));
    EXPECT_EQ(item.viewport().center(), moved);
    EXPECT_EQ(item.zoom(), zoom);
}

TEST_F(MapItemTest, ATapOnAPinSelectsItAndATapBesideItDeselects) {
    auto a = std::make_shared<platform::PointAnnotation>(LocationCoordinate2D{48.0, 11.0}, "A", "first");
    auto b = std::make_shared<platform::PointAnnotation>(LocationCoordinate2D{48.02, 11.03}, "B");
    map->addAnnotations({a, b});
    spinOnce();
    const QPointF pinA = at(a->coordinate());
    // Tapping 20 px above the point hits the pin's head, and the selection is reported at once,
    // before any spinOnce.
    item.tapAt(pinA.x(), pinA.y() - 20);  // the pin's head stands above its point
    EXPECT_EQ(owner->selected, std::vector<std::string>{"A"});
    spinOnce();
    EXPECT_TRUE(item.calloutVisible());
    EXPECT_EQ(item.calloutTitle(), "A");
    EXPECT_EQ(item.calloutSubtitle(), "first");
    EXPECT_TRUE(item.calloutHasDetail());
    // A smaller y is higher on screen, so the callout sits above the pin's point.
    EXPECT_LT(item.calloutAnchor().y(), pinA.y());
    const QPointF pinB = at(b->coordinate());
    item.tapAt(pinB.x(), pinB.y() - 20);
    EXPECT_EQ(owner->selected, (std::vector<std::string>{"A", "B"}));
    // (5,5) lies away from both pins. The two deselections are A's, when B was chosen, and B's, on
    // this tap.
    item.tapAt(5, 5);
    EXPECT_TRUE(map->selectedAnnotations().empty());
    EXPECT_EQ(owner->deselections, 2);
    spinOnce();
    EXPECT_FALSE(item.calloutVisible());
}

TEST_F(MapItemTest, TheCalloutsDetailButtonReachesTheOwner) {
    auto a = std::make_shared<platform::PointAnnotation>(LocationCoordinate2D{48.0, 11.0}, "Waypoint");
    map->addAnnotation(a);
    // With nothing selected there is no button to tap, and the call returns false.
    EXPECT_FALSE(item.tapCalloutDetail());  // no callout open
    // Selected through the model rather than by a tap, so the callout appears only after spinOnce.
    map->selectAnnotation(a, false);
    spinOnce();
    EXPECT_EQ(item.calloutDetailName(), "details");
    EXPECT_TRUE(item.tapCalloutDetail());
    EXPECT_EQ(owner->tapped, std::vector<std::string>{"Waypoint"});
}

TEST_F(MapItemTest, APictureSetLateOnTheCalloutShows) {
    auto a = std::make_shared<platform::PointAnnotation>(LocationCoordinate2D{48.0, 11.0}, "Anna");
    map->addAnnotation(a);
    map->selectAnnotation(a, false);
    auto picture = std::make_shared<platform::ui::ImageView>("face");
    // The picture view is attached after the selection and is still empty, so the callout shows no
    // image at first.
    map->viewForAnnotation(a)->setLeftCalloutAccessoryView(picture);
    spinOnce();
    EXPECT_FALSE(item.calloutHasImage());
    QSignalSpy callout(&item, &MapItem::calloutChanged);
    // A 1×1 image with one pixel. Setting it later must reach the item and emit calloutChanged.
    picture->setImage(std::make_shared<platform::Image>(platform::Image{1, 1, {1, 2, 3, 255}}));
    spinOnce();
    EXPECT_GE(callout.count(), 1);
    EXPECT_TRUE(item.calloutHasImage());
}

TEST_F(MapItemTest, AMovingAnnotationMovesItsCallout) {
    auto a = std::make_shared<platform::PointAnnotation>(LocationCoordinate2D{48.0, 11.0}, "Bus");
    map->addAnnotation(a);
    map->selectAnnotation(a, false);
    spinOnce();
    const QPointF before = item.calloutAnchor();
    // Moving the point 0.02° east has to move the callout's anchor to the right, to a larger x.
    a->setCoordinate({48.0, 11.02});
    spinOnce();
    EXPECT_GT(item.calloutAnchor().x(), before.x());
}

// The cases run one after another on the same item, each from the zoom the previous one left. The
// geographic point under (300,80) must stay put to within 1e-9.
TEST_F(MapItemTest, ZoomingKeepsThePointUnderTheFingerOrPointerInPlace) {
    const QPointF point(300, 80);
    struct Case {
        const char* how;
        std::function<void(MapItem&)> zoom;
        double levels;
    };
    const Case cases[] = {
        {"pinch", [&](MapItem& m) { m.zoomBy(2, point.x(), point.y()); }, 1},
        {"wheel, two notches in",
         [&](MapItem& m) {
             // Qt gives angle deltas in eighths of a degree, and 120 is one standard notch. So 240
             // is two notches, and the expected +1 level means half a level per notch.
             QWheelEvent wheel(point, point, QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                               false);
             QCoreApplication::sendEvent(&m, &wheel);
         },
         1},
        {"touchpad, out",
         [&](MapItem& m) {
             // A touchpad reports a pixel delta; −50 px gives −0.5 level here, a level for every
             // 100 px.
             QWheelEvent wheel(point, point, QPoint(0, -50), QPoint(), Qt::NoButton, Qt::NoModifier,
                               Qt::ScrollUpdate, false);
             QCoreApplication::sendEvent(&m, &wheel);
         },
         -0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const auto under = item.viewport().unproject({point.x(), point.y()});
        const double zoom = item.zoom();
        c.zoom(item);
        EXPECT_NEAR(item.zoom(), zoom + c.levels, 1e-9);
        const auto after = item.viewport().unproject({point.x(), point.y()});
        EXPECT_NEAR(after.latitude, under.latitude, 1e-9);
        EXPECT_NEAR(after.longitude, under.longitude, 1e-9);
    }
}

TEST_F(MapItemTest, WhereAPersonMovedTheMapIsWhereItOpensNextTime) {
    // The pan and zoom are the person's. After spinOnce they have to be written back to the
    // model's region.
    item.panBy(120, -40);
    item.zoomBy(2, 100, 100);
    spinOnce();
    const auto looked = item.viewport();
    EXPECT_NEAR(map->region().center.longitude, looked.center().longitude, 1e-9);
    EXPECT_NEAR(map->region().center.latitude, looked.center().latitude, 1e-9);
    // The page is made anew (another tab and back): the new item shows the same.
    MapItem again;
    again.setSize(QSizeF(390, 300));
    again.setAdapter(&adapter);
    spinOnce();
    EXPECT_NEAR(again.zoom(), looked.zoom(), 1e-6);
    EXPECT_NEAR(again.viewport().center().latitude, looked.center().latitude, 1e-6);
    EXPECT_NEAR(again.viewport().center().longitude, looked.center().longitude, 1e-6);
    EXPECT_EQ(item.viewport().center(), looked.center());  // the first stays where it was
}

TEST_F(MapItemTest, TheTilesOfTheViewAreFetchedAsItMoves) {
    // A single 256×256 tile is encoded once as PNG bytes and written into the cache for every tile
    // the test needs.
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    // Without a server the loader reads the disk only: the tiles there are the ones it finds.
    TileLoader loader(platform::TileSource(""), t.home() / "tiles");
    const auto visible = item.viewport().visibleTiles();
    ASSERT_FALSE(visible.empty());
    for (const auto& v : visible) ASSERT_TRUE(loader.cache().write(v.z, v.x, v.y, png.toStdString()));
    // Handing over the loader makes the item request every visible tile; peek shows which tiles
    // have been loaded.
    item.setTiles(&loader);
    for (const auto& v : visible) EXPECT_FALSE(loader.peek(v.z, v.x, v.y).isNull()) << v.z << "/" << v.x << "/" << v.y;
    // Panned a screen to the right: the next tiles are read as the view gets there.
    const auto next = visible.back();
    // This tile sits one column beyond the last visible one. It is on disk but not yet read.
    ASSERT_TRUE(loader.cache().write(next.z, next.x + 1, next.y, png.toStdString()));
    EXPECT_TRUE(loader.peek(next.z, next.x + 1, next.y).isNull());
    // Panning by the item's full width, −390 px, brings that column into view, so the loader reads
    // it.
    item.panBy(-390, 0);
    EXPECT_FALSE(loader.peek(next.z, next.x + 1, next.y).isNull());
}

TEST_F(MapItemTest, AMapThatGoesLeavesTheItemEmpty) {
    map->addAnnotation(std::make_shared<platform::PointAnnotation>(LocationCoordinate2D{48.0, 11.0}, "A"));
    spinOnce();
    EXPECT_EQ(item.annotationCount(), 1);
    // Without an adapter the item drops its annotations, and later taps and detail taps find
    // nothing to act on.
    item.setAdapter(nullptr);
    EXPECT_EQ(item.annotationCount(), 0);
    item.tapAt(10, 10);  // nothing to act on, nothing happens
    EXPECT_FALSE(item.tapCalloutDetail());
}

}  // namespace
}  // namespace kelpa::testing
