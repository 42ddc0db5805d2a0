// The inspector driven by keyboard and mouse on the real engine in the tracer's mode: a drawn
// picture is traced, recoloured through the colour panel, its lettering recovered as live text and
// edited, the edits undone and redone, saved, previewed with a shop preset and exported as DXF.

#include <chrono>
#include <fstream>

#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/services/native_studio_engine_backend.h"
#include "app/services/testing/isolated_engine_config.h"
#include "app/viewmodels/testing/fake_studio_services.h"
#include "app/views/inspector/busy_button.h"
#include "app/views/inspector/color_swap_row.h"
#include "app/views/inspector/colors_and_text_inspector_tab.h"
#include "app/views/inspector/export_inspector_tab.h"
#include "app/views/inspector/fabrication_inspector_tab.h"
#include "app/views/inspector/inspector_panel_view.h"
#include "app/views/inspector/layer_row.h"
#include "app/views/inspector/layers_inspector_tab.h"
#include "app/views/inspector/live_text_section.h"
#include "app/views/inspector/maker_exports_section.h"
#include "app/views/inspector/shop_preset_section.h"
#include "app/views/inspector/swatches_section.h"
#include "app/views/inspector/text_node_edit_row.h"
#include "app/views/testing/event_waiting.h"
#include "base/imaging/image_codec.h"
#include "base/svg/svg_edit.h"
#include "engine/text/installed_font_families.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tool_run.h"

namespace qv::app::inspector::testing {
namespace {

using namespace std::chrono_literals;
using qv::app::testing::waitFor;

// A navy block and HELLO in black on white: a colour to swap and lettering to recover.
constexpr const char* kDrawing =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"480\" height=\"240\" viewBox=\"0 0 480 240\">"
    "<rect x=\"24\" y=\"24\" width=\"120\" height=\"80\" fill=\"#1f4e79\"/>"
    "<text x=\"40\" y=\"200\" font-family=\"Liberation Sans\" font-size=\"72\" font-weight=\"700\" "
    "fill=\"#111111\">HELLO</text></svg>";
// Runs the inspector on the real engine backend, with the other services faked, and drives it as a
// user would. A drawing is rendered to PNG, traced in facetor mode, then edited through the
// panel's own widgets. Each step advances the fake clock past any debounce and waits on the view
// model's candidate state while the event loop delivers the worker's results. The tests cover
// colour swaps, text recovery and editing, layer hiding, saving, preset previews, undo and redo,
// and DXF export; kNewFill is the colour swapped in and looked for in the edited SVG.
const std::string kNewFill = "#c0392b";

// Members are built in declaration order, so the scratch folder and HF_HOME exist before the
// constructor body starts the engine, whose config file sits inside scratch.
class InspectorEngineScriptTest : public ::testing::Test {
  protected:
    InspectorEngineScriptTest() {
        // The fakes supply every service; the engine, preset list and font families are then
        // replaced with real ones, so traces, presets and fonts come from the host.
        StudioViewModelServices services = fakes.take();
        services.engine = std::make_unique<NativeStudioEngineBackend>(qv::app::testing::isolatedEngineConfig(scratch / "bridge.json"));
        services.listPresets = [] { return FerroxVecBridge::listPresets(); };
        services.fontFamilies = [] { return FontMatcher::availableLocalFontFamilies(); };
        vm = std::make_unique<StudioViewModel>(std::move(services));
        window = std::make_unique<QWidget>();
        window->resize(294, 800);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // Created without a parent, the panel is reparented to the window by the layout, so the
        // window owns it and the raw pointer lives only as long as the window.
        panel = new InspectorPanelView(*vm);
        column->addWidget(panel);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The window and its panel go before the view model they point at; widgets queued for deferred
    // deletion are then removed at once.
    ~InspectorEngineScriptTest() override {
        window.reset();
        vm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Traces the drawing in the tracer's mode and waits for its result.
    void traceDrawing() {
        // The picture is rendered on white at its own 480×240 size, so the trace sees the navy
        // block and the lettering as drawn.
        const RenderedRGBA drawn = FerroxVecBridge::renderSVGRGBA(kDrawing, 480, 240, "#ffffff", false);
        const std::vector<std::uint8_t> png = ImageCodec::encodePNG({drawn.pixels, drawn.width, drawn.height});
        const std::filesystem::path file = scratch / "drawing.png";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        vm->enqueueFiles({file}, std::nullopt, TraceMode::facetor);
        // Done means a candidate state exists and no job is running; on a timeout the error
        // banner, if any, explains why.
        ASSERT_TRUE(waitFor([&] { return vm->activeCandidateState() != nullptr && !vm->isRunning(); }))
            << vm->errorBanner().value_or("no result");
    }
    const CandidateSessionState& state() const { return *vm->activeCandidateState(); }
    void settle(std::chrono::milliseconds debounce = 0ms) {
        // The extra millisecond moves the fake clock strictly past the debounce, so timers due
        // exactly at the delay fire.
        fakes.clock->advance(debounce + 1ms);
        // The render runs on the engine's worker; its answer comes back through the event loop.
        waitFor([] { return false; }, 300ms);
    }
    template <class Tab>
    Tab* showTab(InspectorTab tab) {
        vm->setInspectorTab(tab);
        QCoreApplication::processEvents();
        // Gives null when the shown tab is not of the requested type.
        return qobject_cast<Tab*>(panel->currentTab());
    }
    void click(QWidget* widget) {
        // A failed ASSERT here returns from click only; the calling test goes on unless it checks
        // the widget itself.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QCoreApplication::processEvents();
    }
    QAbstractButton* header(const char* accessibleName) const {
        // Returns the first descendant button whose accessible name matches, or null.
        for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
            if (button->accessibleName() == QString::fromUtf8(accessibleName))
                return button;
        return nullptr;
    }

    // Swaps the traced navy for the new fill through the colour panel of its row.
    void swapNavyThroughThePanel() {
        auto* tab = showTab<ColorsAndTextInspectorTab>(InspectorTab::colorsAndText);
        ASSERT_NE(tab, nullptr);
        ColorSwapRow* navy = nullptr;
        // A row counts as navy when every channel is within 24 of #1f4e79, since the trace may
        // shift the colour; if several qualify, the last one wins.
        for (ColorSwapRow* row : tab->swatches()->swapRows())
            if (colorDistanceToNavy(row->baseHex()) < 24)
                navy = row;
        ASSERT_NE(navy, nullptr) << "the trace keeps the navy block";
        click(navy->well());
        ASSERT_NE(navy->colorPanel(), nullptr);
        // Setting the dialog's colour and closing it stands in for a pick; settling 80 ms lets the
        // debounced swap reach the engine.
        navy->colorPanel()->setCurrentColor(QColor(QString::fromStdString(kNewFill)));
        navy->colorPanel()->close();
        settle(80ms);
        ASSERT_TRUE(waitFor([&] { return state().editedSvgText.find(kNewFill) != std::string::npos; }));
    }
    // The start tag of the element whose id is `id`, or nothing.
    static std::string startTagOf(const std::string& svg, const std::string& id) {
        const std::size_t at = svg.find("id=\"" + id + "\"");
        if (at == std::string::npos)
            return {};
        // Scans back from the id attribute to the tag's '<' and forward to its '>', so `<g id="a"
        // display="none">` comes back whole.
        const std::size_t open = svg.rfind('<', at);
        return svg.substr(open, svg.find('>', at) - open + 1);
    }
    static int colorDistanceToNavy(const std::string& hex) {
        const QColor colour(QString::fromStdString(hex));
        // The largest channel difference: #204f78 is 1 from the navy, since each channel differs
        // by 1.
        return std::max({std::abs(colour.red() - 0x1f), std::abs(colour.green() - 0x4e), std::abs(colour.blue() - 0x79)});
    }

    ScratchFolder scratch;
    // Points HF_HOME into the scratch folder for the fixture's life, so no cache outside it is
    // used.
    ScopedEnvironment hfHome{"HF_HOME", (scratch / "hf").string()};
    qv::app::testing::FakeStudioServices fakes;
    std::unique_ptr<StudioViewModel> vm;
    std::unique_ptr<QWidget> window;
    InspectorPanelView* panel = nullptr;
};

TEST_F(InspectorEngineScriptTest, AColourSwappedThroughThePanelRendersAndUndoes) {
    traceDrawing();
    const std::string traced = state().editedSvgText;
    swapNavyThroughThePanel();
    // One panel swap makes exactly one undo step.
    EXPECT_EQ(state().undoStack.size(), 1u);
    click(header("Undo last edit"));
    settle();
    EXPECT_TRUE(state().colorOverrides.empty());
    ASSERT_TRUE(waitFor([&] { return state().editedSvgText.find(kNewFill) == std::string::npos; }));
    click(header("Redo last edit"));
    settle();
    EXPECT_FALSE(state().colorOverrides.empty());
    EXPECT_TRUE(waitFor([&] { return state().editedSvgText.find(kNewFill) != std::string::npos; }));
}

TEST_F(InspectorEngineScriptTest, RecoveredTextIsEditedUndoneRedoneAndSavedWithAHiddenLayerAndTheNewFill) {
    traceDrawing();
    swapNavyThroughThePanel();
    auto* tab = showTab<ColorsAndTextInspectorTab>(InspectorTab::colorsAndText);
    click(tab->liveText()->recoverButton());
    // Either check passes, because the recovery can already be over when the button click returns.
    ASSERT_TRUE(vm->isRunningLocalRetype() || !state().inspection.texts.empty()) << "text recovery started";
    ASSERT_TRUE(waitFor([&] { return !vm->isRunningLocalRetype(); })) << "text recovery did not end";
    ASSERT_FALSE(state().inspection.texts.empty()) << vm->errorBanner().value_or("nothing recovered");
    EXPECT_NE(state().inspection.texts.front().content.find("HELLO"), std::string::npos);

    // The recovered glyphs are kept in a hidden backup the text can be turned back into. A
    // backup is no layer: the Layers tab leaves it out.
    EXPECT_TRUE(state().inspection.texts.front().hasRetypeBackup);

    // Lets the panel rebuild its rows for the recovered text before they are read.
    QCoreApplication::processEvents();
    TextNodeEditRow* row = tab->liveText()->rows().at(0);
    EXPECT_FALSE(row->revertButton()->isHidden()) << "the row offers the glyphs back";
    row->textField()->setFocus();
    QTest::keyClick(row->textField(), Qt::Key_End);
    QTest::keyClicks(row->textField(), " WORLD");
    // Moving focus off the field and then settling past 250 ms lets the typed text reach the
    // document, as the wait below checks.
    panel->setFocus();
    settle(250ms);
    ASSERT_TRUE(waitFor([&] { return state().editedSvgText.find("HELLO WORLD") != std::string::npos; }));

    click(header("Undo last edit"));  // the text edit
    settle();
    click(header("Undo last edit"));  // the recovery
    settle();
    // After the recovery is undone, either the texts are gone or they carry no override; the check
    // accepts both.
    EXPECT_TRUE(state().inspection.texts.empty() || state().textOverrides.empty());
    click(header("Redo last edit"));  // the recovery again
    settle();
    ASSERT_TRUE(waitFor([&] { return !state().inspection.texts.empty(); }));
    // The undo rebuilt the rows: ask the tab for the row it shows now.
    tab = showTab<ColorsAndTextInspectorTab>(InspectorTab::colorsAndText);
    ASSERT_FALSE(tab->liveText()->rows().empty());
    EXPECT_EQ(tab->liveText()->rows().at(0)->textField()->text().toStdString().find("WORLD"), std::string::npos)
        << "the field follows the undo";

    auto* layers = showTab<LayersInspectorTab>(InspectorTab::layers);
    ASSERT_NE(layers, nullptr);
    ASSERT_FALSE(layers->layers()->rows().empty()) << "the trace has a layer to hide";
    // The first layer row is hidden; its id is kept to find its element in the SVG.
    LayerRow* hidden = layers->layers()->rows().front();
    const std::string hiddenID = hidden->layerID();
    click(hidden->visibilityButton());
    settle();
    ASSERT_TRUE(waitFor([&] { return startTagOf(state().editedSvgText, hiddenID).find("display=\"none\"") != std::string::npos; }))
        << "the hidden layer is written hidden";

    auto* exportTab = showTab<ExportInspectorTab>(InspectorTab::exportTab);
    // The fake desktop answers the next save dialog with this path and keeps each save's bytes in
    // saves.
    fakes.desktop->chooseSaveLocation(scratch / "poster.svg");
    // The first file button is used as the SVG export; the bytes saved are read as SVG below.
    click(exportTab->files()->fileButtons()[0]);
    ASSERT_TRUE(waitFor([&] { return !fakes.desktop->saves.empty(); }, 5s)) << "the SVG was saved";
    const std::string saved(fakes.desktop->saves.back().data.begin(), fakes.desktop->saves.back().data.end());
    EXPECT_NE(startTagOf(saved, hiddenID).find("display=\"none\""), std::string::npos) << "the saved layer is hidden";
    EXPECT_NE(saved.find(kNewFill), std::string::npos);
}

TEST_F(InspectorEngineScriptTest, ALaserPresetPreviewIsOneUndoStep) {
    traceDrawing();
    const std::string before = state().editedSvgText;
    auto* tab = showTab<FabricationInspectorTab>(InspectorTab::fabrication);
    ASSERT_NE(tab, nullptr);
    QComboBox* picker = tab->presets()->presetPicker();
    const int laser = picker->findText(QStringLiteral("LightBurn Laser / CNC"));
    ASSERT_GE(laser, 0) << "the vectorizer lists its presets";
    picker->setCurrentIndex(laser);
    // setCurrentIndex does not emit activated, which Qt sends only on user choice, so the signal
    // is raised by hand to run the panel's handler.
    emit picker->activated(laser);
    QCoreApplication::processEvents();
    ASSERT_EQ(state().selectedPresetID, "lightburn_laser");
    click(tab->presets()->previewButton());
    // Either check passes, since the preview may finish before this line runs.
    ASSERT_TRUE(vm->isApplyingPreset() || !state().undoStack.empty()) << "the preview started";
    ASSERT_TRUE(waitFor([&] { return !vm->isApplyingPreset(); }));
    // The whole preset preview is one undo step; on failure the banner tells why.
    ASSERT_EQ(state().undoStack.size(), 1u) << vm->errorBanner().value_or("");
    EXPECT_NE(state().editedSvgText, before);
    click(header("Undo last edit"));
    settle();
    // The undo renders the restored trace again, and the editor writes a document in its own
    // form (no declaration, no comments): the trace's document, not the trace's bytes.
    const std::string restored = SVGEdit::applySVGEdits(before, {});
    // Waits, because the restored trace is rendered again on the worker before the state matches.
    EXPECT_TRUE(waitFor([&] { return state().editedSvgText == restored; }));
}

TEST_F(InspectorEngineScriptTest, TheCutTabsDXFReadsInEzdxf) {
    traceDrawing();
    auto* tab = showTab<FabricationInspectorTab>(InspectorTab::fabrication);
    ASSERT_NE(tab, nullptr);
    const std::filesystem::path file = scratch / "poster.dxf";
    fakes.desktop->chooseSaveLocation(file);
    click(tab->exports()->dxfButton());
    // Either check passes, since the export may finish before this line runs.
    ASSERT_TRUE(vm->isExportingFile() || !fakes.desktop->saves.empty()) << "the DXF export started";
    ASSERT_TRUE(waitFor([&] { return !fakes.desktop->saves.empty(); }));
    const std::vector<std::uint8_t>& data = fakes.desktop->saves.back().data;
    // The fake desktop holds the bytes in memory, so they are written to disk for ezdxf to read.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    // Runs the system python3 with ezdxf to read the file and count its modelspace entities; exit
    // code 0 means it parsed.
    const qv::testing::ToolRun read = qv::testing::runTool(
        "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); print(len(d.modelspace()))\" " +
        file.string());
    EXPECT_EQ(read.exitCode, 0) << read.output;
}

}  // namespace
}  // namespace qv::app::inspector::testing
