// The canvas page in its real host: one web view for the whole suite, driven through the host's
// inputs and read back through the page. Every wait polls with a generous limit.
#include "app/views/svg_web_canvas_view.h"

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <gtest/gtest.h>

#include "app/views/canvas_channel.h"
#include "app/views/canvas_request_guard.h"
#include "app/views/canvas_scheme.h"

namespace qv::app {
namespace {

// CI machines with two cores start the engine slowly; nothing here should come near this.
constexpr int kPatienceMs = 30000;
// How long a hostile document gets to try something before the test looks.
constexpr int kHostileGraceMs = 1000;

// Runs a nested event loop for the given time so the web engine's signals, script results and
// paints are delivered while the test waits.
void spinFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Checks the condition first and then every 20 ms, running events in between; returns false once
// more than limitMs has elapsed, so a condition that is already true costs no wait.
bool waitUntil(const std::function<bool()>& condition, int limitMs = kPatienceMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        spinFor(20);
    }
    return true;
}

QVariant evaluate(QWebEngineView& view, const QString& script,
                  quint32 world = QWebEngineScript::MainWorld) {
    // An answer after the wait gave up must not write into this frame.
    auto result = std::make_shared<std::optional<QVariant>>();
    view.page()->runJavaScript(script, world, [result](const QVariant& value) { *result = value; });
    // On timeout the failure names the script, and the empty QVariant returned reads as false or
    // empty in the checks.
    EXPECT_TRUE(waitUntil([&] { return result->has_value(); })) << script.toStdString();
    return result->value_or(QVariant());
}

// Encodes the image as PNG in memory and returns its base64 text, the form origPngB64 takes.
QString pngBase64(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// A source picture with a sky, a sun and a ground band, and the three-layer trace of it.
QImage sourcePicture() {
    // 160 by 120, the same size as kTracedSvg and as origWidth and origHeight in splitView.
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor("#7fb2e5"));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor("#f2c12e"));
    painter.drawEllipse(QPointF(110, 40), 22, 22);
    painter.fillRect(QRectF(0, 80, 160, 40), QColor("#3f8f3a"));
    return image;
}

// The layer ids here are the ones the highlight checks name.
const char* kTracedSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='160' height='120'>"
    "<g id='layer-1'><rect width='160' height='80' fill='#7fb2e5'/></g>"
    "<g id='layer-2'><circle cx='110' cy='40' r='22' fill='#f2c12e'/></g>"
    "<g id='layer-3'><rect y='80' width='160' height='40' fill='#3f8f3a'/></g></svg>";

// Held by the suite: the engine starts once.
class CanvasHostTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // One view serves the whole suite; every test after this assumes its page has already
        // loaded.
        view_ = new SVGWebCanvasView;
        view_->resize(900, 620);
        view_->show();
        ASSERT_TRUE(waitUntil([] { return view_->isPageLoaded(); })) << "the canvas page never loaded";
    }
    static void TearDownTestSuite() {
        delete view_;
        view_ = nullptr;
    }

    void show(const CanvasInputs& inputs) {
        // The callbacks capture this test's fixture, so each test passes them afresh to the shared
        // view along with its inputs.
        CanvasCallbacks callbacks;
        callbacks.onZoomMultiplier = [this](double f) { zoomFactors.push_back(f); };
        callbacks.onRegionSelected = [this](const NormalizedRect& r) { regions.push_back(r); };
        callbacks.onRegionTooSmall = [this] { ++tooSmall; };
        view_->setInputs(inputs, callbacks);
    }

    // Mounts `svg` (kept in `inputs`) and waits until the page shows it.
    void mount(CanvasInputs& inputs, const std::string& svg) {
        // The numbered comment makes every mount's text unique across the suite, so the dispatcher
        // sees a change even for a repeated SVG, and the wait below can tell this mount from the
        // previous one.
        inputs.svgText = svg + "<!--" + std::to_string(++mountCount_) + "-->";
        show(inputs);
        ASSERT_TRUE(waitUntil([&] {
            // The SVG lives in svg-wrap inside svg-host's shadow root, out of reach of
            // document-level queries.
            return evaluate(*view_, "(() => { const w = document.getElementById('svg-host').shadowRoot"
                                    ".getElementById('svg-wrap'); return w.innerHTML.includes('<!--" +
                                        QString::number(mountCount_) + "-->'); })()")
                .toBool();
        }));
    }

    QVariant page(const QString& script) { return evaluate(*view_, script); }
    // Binds svg to the mounted element and returns the expression as a string, so results compare
    // as text such as "0.22" or "false".
    QString inMountedSvg(const QString& expression) {
        return page("(() => { const svg = document.getElementById('svg-host').shadowRoot.querySelector('svg'); "
                    "return String(" + expression + "); })()")
            .toString();
    }

    static SVGWebCanvasView* view_;
    // Never reset between tests, which keeps mount markers unique for the whole suite.
    static int mountCount_;
    std::vector<double> zoomFactors;
    std::vector<NormalizedRect> regions;
    int tooSmall = 0;
};

SVGWebCanvasView* CanvasHostTest::view_ = nullptr;
int CanvasHostTest::mountCount_ = 0;

CanvasInputs splitView() {
    // Split view on the dark grid, with the source picture as PNG base64 at its own 160 by 120
    // size.
    CanvasInputs inputs;
    inputs.displayMode = CanvasDisplayMode::split;
    inputs.backdrop = CanvasBackdrop::darkGrid;
    inputs.origPngB64 = pngBase64(sourcePicture()).toStdString();
    inputs.origWidth = 160;
    inputs.origHeight = 120;
    return inputs;
}

// Pixels of the divider's blue in one image column band.
int dividerPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when each of its channels lies within 23 of (10, 132, 255).
            if (std::abs(c.red() - 10) < 24 && std::abs(c.green() - 132) < 24 && std::abs(c.blue() - 255) < 24)
                ++count;
        }
    return count;
}

TEST_F(CanvasHostTest, SplitViewShowsBothBadgesTheDividerAndTheHighlight) {
    auto inputs = splitView();
    inputs.highlightedLayerId = "layer-2";
    mount(inputs, kTracedSvg);

    EXPECT_EQ(page("document.getElementById('badge-orig').offsetWidth > 0 && "
                   "document.getElementById('badge-vec').offsetWidth > 0")
                  .toBool(),
              true);
    EXPECT_EQ(page("document.getElementById('badge-orig').textContent").toString(), "Original");
    EXPECT_EQ(page("document.getElementById('split-handle').offsetHeight > 0").toBool(), true);
    EXPECT_EQ(page("document.getElementById('split-handle').getAttribute('aria-valuetext')").toString(),
              "50 percent Original, 50 percent Vector");
    EXPECT_TRUE(page("document.getElementById('artboard').className").toString().contains("backdrop-darkGrid"));
    EXPECT_EQ(page("document.getElementById('orig-layer').src.startsWith('data:image/png;base64,')").toBool(), true);
    EXPECT_EQ(inMountedSvg("svg.getAttribute('viewBox')"), "0 0 160 120");
    // Layers other than the highlighted one are dimmed to 0.22 opacity; the highlighted one gets a
    // drop shadow instead.
    EXPECT_EQ(inMountedSvg("svg.getElementById('layer-1').style.opacity"), "0.22");
    EXPECT_TRUE(inMountedSvg("svg.getElementById('layer-2').style.filter").contains("drop-shadow"));
    EXPECT_EQ(page("document.getElementById('svg-host').getAttribute('aria-label')").toString(),
              "Vector SVG preview, 160 by 120 pixels, fit to window");

    // The artefact: split view of the trace over its original, as the engine draws it.
    QImage shot;
    // The page may report its state before the engine has painted it, so the grab is repeated
    // until more than 200 divider pixels appear.
    EXPECT_TRUE(waitUntil([&] {
        shot = view_->grab().toImage();
        return dividerPixels(shot) > 200;
    })) << "the divider never showed on screen";
    // QV_BINARY_DIR comes from the build; the folder is created if needed before the screenshot is
    // written.
    const QString folder = QStringLiteral(QV_BINARY_DIR "/app/artifacts");
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/split-view.png"));
}

TEST_F(CanvasHostTest, StateAloneSwitchesViewsWithoutRemounting) {
    auto inputs = splitView();
    mount(inputs, kTracedSvg);
    // Marks the mounted SVG element; if switching views replaced the element, the mark would be
    // gone.
    page("document.getElementById('svg-host').shadowRoot.querySelector('svg').setAttribute('data-kept', '1')");
    inputs.displayMode = CanvasDisplayMode::diff;  // no heat map: the vector view on its backdrop
    show(inputs);
    // The hidden Original badge is the sign that the new state has reached the page.
    ASSERT_TRUE(waitUntil([&] { return page("document.getElementById('badge-orig').hidden").toBool(); }));
    EXPECT_EQ(page("document.getElementById('diff-legend').classList.contains('is-shown')").toBool(), false);
    EXPECT_EQ(page("document.getElementById('svg-host').hidden").toBool(), false);
    EXPECT_EQ(inMountedSvg("svg.getAttribute('data-kept')"), "1");
}

TEST_F(CanvasHostTest, HostileSvgRunsNothingAndFetchesNothing) {
    QTcpServer server;
    // A local server that should never see a connection: any fetch the SVG manages shows up as a
    // pending connection.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    // Each handler, if it ran, would mark the document and post on the host's channel.
    const QString pwn =
        "document.documentElement.setAttribute('data-pwned','1');"
        "new QWebChannel(qt.webChannelTransport, c => c.objects.quorvel.post({type:'regionTooSmall'}))";
    const QString hostile =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='100' height='100'>"
        "<image id='remote' href='" + origin + "/a.png' width='10' height='10' onerror=\"" + pwn + "\"/>"
        "<image id='xremote' xlink:href='" + origin + "/b.png' width='10' height='10' onload=\"" + pwn + "\"/>"
        "<image id='bad' href='x' onerror=\"" + pwn + "\"/>"
        "<rect id='anim' width='10' height='10'><animate attributeName='x' from='0' to='5' dur='0.05s' onbegin=\"" +
        pwn + "\"/></rect>"
        "<a id='link' href='javascript:" + pwn + "'><rect width='5' height='5'/></a>"
        "<a id='swap'><set attributeName='href' to='javascript:" + pwn + "'/><rect width='5' height='5'/></a>"
        "<script>" + pwn + "</script>"
        "<foreignObject width='50' height='50'><iframe src='" + origin + "/frame'></iframe></foreignObject>"
        "<image id='inline' href='data:image/png;base64," + pngBase64(sourcePicture()) + "' width='10' height='10'/>"
        "<use id='ref' href='#anim'/>"
        "</svg>";
    CanvasInputs inputs;
    mount(inputs, hostile.toStdString());
    // Gives load errors, the short animation and any handler time to fire before anything is
    // checked.
    spinFor(kHostileGraceMs);

    // A post count of 0 means no handler reached the host's channel.
    EXPECT_EQ(view_->channel().postCount(), 0);
    EXPECT_FALSE(page("document.documentElement.hasAttribute('data-pwned')").toBool());
    EXPECT_FALSE(server.hasPendingConnections());
    // These elements are removed outright, and no element keeps an attribute whose name starts
    // with on.
    EXPECT_EQ(inMountedSvg("svg.querySelectorAll('script, foreignObject, iframe, set').length"), "0");
    EXPECT_EQ(inMountedSvg("[...svg.querySelectorAll('*')].filter(e => [...e.attributes].some(a => "
                           "a.name.toLowerCase().startsWith('on'))).length"),
              "0");
    // The remote href is dropped, 'xremote' is left with three of its five attributes, and the
    // javascript: link loses its href.
    EXPECT_EQ(inMountedSvg("svg.getElementById('remote').hasAttribute('href')"), "false");
    EXPECT_EQ(inMountedSvg("svg.getElementById('xremote').attributes.length"), "3");
    EXPECT_EQ(inMountedSvg("svg.getElementById('link').hasAttribute('href')"), "false");
    // A data: PNG and a same-document fragment reference are left in place.
    EXPECT_EQ(inMountedSvg("svg.getElementById('inline').getAttribute('href').startsWith('data:image/png')"), "true");
    EXPECT_EQ(inMountedSvg("svg.getElementById('ref').getAttribute('href')"), "#anim");
}

// Here the sanitiser is bypassed: the elements are written into the live page, so only the page's
// content policy can stop the inline handler, the remote image and the script.
TEST_F(CanvasHostTest, PolicyStopsScriptThatGetsPastTheSanitiser) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1/p.png").arg(server.serverPort());
    // Counted first, since earlier tests in the suite may already have posted on the shared
    // channel.
    const int postsBefore = view_->channel().postCount();
    // Written straight into the live page, as a sanitiser slip would leave them.
    page("(() => { const pwn = \"document.documentElement.setAttribute('data-pwned','1')\";"
         "const img = document.createElement('img'); img.setAttribute('src', 'x'); img.setAttribute('onerror', pwn);"
         "document.body.append(img);"
         "const remote = document.createElement('img'); remote.src = '" + url + "'; document.body.append(remote);"
         "const script = document.createElement('script'); script.textContent = pwn; document.body.append(script);"
         "return true; })()");
    spinFor(kHostileGraceMs);
    EXPECT_FALSE(page("document.documentElement.hasAttribute('data-pwned')").toBool());
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_EQ(view_->channel().postCount(), postsBefore);
}

// The guard on its own, in a page without the canvas page's policy: the request it refuses is
// one the engine would otherwise make.
TEST_F(CanvasHostTest, RequestGuardBlocksWhatNoPolicyStops) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/unguarded.png").arg(server.serverPort()));
    // A fresh profile with the guard as its only interceptor, so nothing else refuses the request.
    QWebEngineProfile profile;
    CanvasRequestGuard guard;
    profile.setUrlRequestInterceptor(&guard);
    {
        QWebEnginePage plain(&profile);
        plain.setHtml("<!DOCTYPE html><img src='" + url.toString() + "'>");
        EXPECT_TRUE(waitUntil([&] { return guard.blockedRequests().contains(url); }));
    }
    spinFor(200);
    EXPECT_FALSE(server.hasPendingConnections());
}

TEST_F(CanvasHostTest, NavigationsAndNewWindowsAreRefused) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    // Tries a new window and a navigation to the local server; the page must stay on canvasPageUrl
    // with its functions still defined, which shows it was not replaced.
    page("window.open('" + origin + "/w'); location.href = '" + origin + "/n'; true");
    spinFor(kHostileGraceMs);
    EXPECT_EQ(view_->page()->url(), canvasPageUrl());
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_TRUE(page("typeof window.quorvelSetAssets === 'function'").toBool());
    // A file URL is refused in the same way.
    page("location.href = 'file:///etc/hostname'; true");
    spinFor(300);
    EXPECT_EQ(view_->page()->url(), canvasPageUrl());
}

TEST_F(CanvasHostTest, HighlightMatchesTheIdExactlyNeverAsASelector) {
    CanvasInputs inputs;
    mount(inputs,
          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><defs id='d'/>"
          "<g id='a' class='b'><rect width='1' height='1'/></g><g id='a.b'><rect width='2' height='2'/></g>"
          "<g id='c'><rect width='3' height='3'/></g></svg>");
    // As a selector 'a.b' would pick the group with id a and class b; matched as an id it picks
    // the second group, the other groups are dimmed, and defs is left alone.
    page("window.quorvelHighlightLayer('a.b'); true");
    EXPECT_TRUE(inMountedSvg("svg.getElementById('a.b').style.filter").contains("drop-shadow"));
    EXPECT_EQ(inMountedSvg("svg.getElementById('a').style.opacity"), "0.22");
    EXPECT_EQ(inMountedSvg("svg.getElementById('c').style.opacity"), "0.22");
    EXPECT_EQ(inMountedSvg("svg.getElementById('d').style.opacity"), "");
    // '#a' is no element's id: no element keeps the data-qv-hl mark, and 'a' is left with neither
    // shadow nor dimming.
    page("window.quorvelHighlightLayer('#a'); true");
    EXPECT_EQ(inMountedSvg("svg.querySelectorAll('[data-qv-hl]').length"), "0");
    EXPECT_EQ(inMountedSvg("svg.getElementById('a').style.filter"), "");
    EXPECT_EQ(inMountedSvg("svg.getElementById('a').style.opacity"), "");
}

TEST_F(CanvasHostTest, DerivedViewBoxTakesOnlyUserUnits) {
    struct Case {
        const char* attributes;
        const char* viewBox;
    };
    // Plain numbers and px give the viewBox directly; a percentage, a cm length or a missing value
    // falls back, axis by axis, to origWidth and origHeight, so '10cm' with height 5 gives 0 0 160
    // 5.
    const Case cases[] = {
        {"width='200' height='100'", "0 0 200 100"},
        {"width='200px' height='100px'", "0 0 200 100"},
        {"width='50%'", "0 0 160 120"},
        {"width='10cm' height='5'", "0 0 160 5"},
        {"width='50%' height='80%'", "0 0 160 120"},
    };
    for (const auto& c : cases) {
        CanvasInputs inputs;
        inputs.origWidth = 160;
        inputs.origHeight = 120;
        mount(inputs, std::string("<svg xmlns='http://www.w3.org/2000/svg' ") + c.attributes +
                          "><rect width='1' height='1'/></svg>");
        EXPECT_EQ(inMountedSvg("svg.getAttribute('viewBox')"), c.viewBox) << c.attributes;
    }
}

TEST_F(CanvasHostTest, PageMessagesReachTheCallbacksAfterTheDelivery) {
    auto inputs = splitView();
    inputs.displayMode = CanvasDisplayMode::vector;
    inputs.regionSelectMode = true;
    mount(inputs, kTracedSvg);
    // Dispatches mousedown on the viewport and mousemove and mouseup on the window, at fractions
    // of the artboard's on-screen rectangle; %1 to %4 are the start and end fractions.
    const QString drag =
        "(() => { const r = document.getElementById('artboard').getBoundingClientRect();"
        "const at = (u, v) => ({clientX: r.left + u * r.width, clientY: r.top + v * r.height, bubbles: true, button: 0});"
        "document.getElementById('viewport').dispatchEvent(new MouseEvent('mousedown', at(%1, %2)));"
        "window.dispatchEvent(new MouseEvent('mousemove', at(%3, %4)));"
        "window.dispatchEvent(new MouseEvent('mouseup', at(%3, %4)));"
        "return true; })()";
    page(drag.arg(0.25).arg(0.25).arg(1.5).arg(0.75));  // leaves the artboard: clamped to its edge
    ASSERT_TRUE(waitUntil([&] { return !regions.empty(); }));
    // Pointer positions are whole pixels: a few thousandths off the drawn fractions.
    EXPECT_NEAR(regions[0].x, 0.25, 0.01);
    EXPECT_NEAR(regions[0].width, 0.75, 0.01);
    // The clamped edge lands exactly on 1.0, whatever rounding the start position had.
    EXPECT_DOUBLE_EQ(regions[0].x + regions[0].width, 1.0);
    EXPECT_NEAR(regions[0].height, 0.5, 0.01);
    // The marquee stays on screen after the selection is reported.
    EXPECT_EQ(page("document.getElementById('region-marquee').hidden").toBool(), false);

    // Five screen pixels across on an artboard of several hundred: too small, but worth a word.
    const double width = page("document.getElementById('artboard').getBoundingClientRect().width").toDouble();
    // A drag 5 / width of the artboard across, which the page reports as too small rather than as
    // a region.
    page(drag.arg(0.1).arg(0.1).arg(0.1 + 5.0 / width).arg(0.3));
    ASSERT_TRUE(waitUntil([&] { return tooSmall == 1; }));

    // A ctrl-wheel step on the viewport reaches the host as a zoom multiplier of 1.35.
    page("document.getElementById('viewport').dispatchEvent(new WheelEvent('wheel', "
         "{deltaY: -50, ctrlKey: true, bubbles: true, cancelable: true})); true");
    ASSERT_TRUE(waitUntil([&] { return !zoomFactors.empty(); }));
    EXPECT_NEAR(zoomFactors[0], 1.35, 1e-9);
}

}  // namespace
}  // namespace qv::app

namespace qv::app {
namespace {

bool showsSvgMarked(SVGWebCanvasView& view, const QString& marker) {
    // !!w makes a missing svg-wrap, as during a reload, read as false instead of throwing.
    return evaluate(view, "(() => { const w = document.getElementById('svg-host').shadowRoot.getElementById('svg-wrap');"
                          " return !!w && w.innerHTML.includes('" + marker + "'); })()")
        .toBool();
}

// A renderer that dies leaves no blank canvas: the page is loaded once more and shows the latest
// inputs. One that dies again within a minute is not reloaded in a loop; it waits to be asked.
TEST_F(CanvasHostTest, ADeadRendererIsReloadedOnceThenTheHostWaitsToBeAsked) {
    // Its own view, so killing its renderer leaves the suite's shared view untouched.
    SVGWebCanvasView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.isPageLoaded(); }));
    std::vector<bool> losses;
    // rendererLost tells whether the host is reloading the page after this loss.
    QObject::connect(&view, &SVGWebCanvasView::rendererLost, [&](bool reloading) { losses.push_back(reloading); });
    CanvasInputs inputs;
    inputs.svgText = std::string(kTracedSvg) + "<!--before-->";
    view.setInputs(inputs, {});
    ASSERT_TRUE(waitUntil([&] { return showsSvgMarked(view, "before"); }));

    // POSIX kill with SIGKILL ends the render process abruptly, as a crash would.
    ASSERT_EQ(::kill(view.page()->renderProcessPid(), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return losses.size() == 1; }));
    EXPECT_TRUE(losses[0]);
    // Inputs given while the page reloads are the ones the reloaded page must show.
    inputs.svgText = std::string(kTracedSvg) + "<!--after-->";
    view.setInputs(inputs, {});
    ASSERT_TRUE(waitUntil([&] { return view.isPageLoaded() && showsSvgMarked(view, "after"); }))
        << "the reloaded page shows what came after the crash";

    // A second crash soon after the first: no reload follows, and the host reports it has given
    // up.
    ASSERT_EQ(::kill(view.page()->renderProcessPid(), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return losses.size() == 2; }));
    EXPECT_FALSE(losses[1]);
    EXPECT_TRUE(view.hasGivenUp());
    spinFor(kHostileGraceMs);
    EXPECT_FALSE(view.isPageLoaded()) << "no reload loop";

    // An explicit request reloads the page with the latest inputs and clears the given-up state.
    view.reloadAfterGivingUp();
    ASSERT_TRUE(waitUntil([&] { return view.isPageLoaded() && showsSvgMarked(view, "after"); }));
    EXPECT_FALSE(view.hasGivenUp());
}

}  // namespace
}  // namespace qv::app
