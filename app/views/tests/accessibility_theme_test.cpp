/*
 * Checks the status colours of each appearance, how an appearance is read from a palette and a
 * high-contrast flag, and what AccessibleAnnouncer does with a message. The announcer tests
 * replace its recorder with one that collects each Announcement; SetUp installs it and TearDown
 * clears it, so no recorder leaks into a later test. An announcement carries its priority as a
 * number: 90 for high, 50 for medium and 10 for low, as these tests expect.
 */
#include "app/views/accessibility_theme.h"

#include <QAccessible>
#include <QApplication>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

namespace qv::app {
namespace {

// HexArgb includes alpha, so two fills compare equal only when their opacity matches too; name()
// alone would drop it.
QString hex(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

TEST(WCAGStatusColors, FourTextVariantsAndTwoFillVariants) {
    using namespace WCAGStatusColors;
    EXPECT_EQ(warningText(Appearance::light).name(), "#9a4d00");
    EXPECT_EQ(warningText(Appearance::dark).name(), "#ffb340");
    EXPECT_EQ(warningText(Appearance::highContrastLight).name(), "#7a3b00");
    EXPECT_EQ(warningText(Appearance::highContrastDark).name(), "#ffc766");
    EXPECT_EQ(successText(Appearance::dark).name(), "#4cd964");
    EXPECT_EQ(errorText(Appearance::highContrastDark).name(), "#ff8a80");
    EXPECT_EQ(stageBackdrop(Appearance::highContrastLight).name(), "#ffffff");
    EXPECT_EQ(stageBackdrop(Appearance::highContrastDark).name(), "#0a0b0d");

    // High contrast keeps the error fill of its plain appearance, alpha included.
    EXPECT_EQ(hex(errorFill(Appearance::light)), hex(errorFill(Appearance::highContrastLight)));
    EXPECT_EQ(hex(errorFill(Appearance::dark)), hex(errorFill(Appearance::highContrastDark)));
    EXPECT_NEAR(successFill(Appearance::light).alphaF(), 0.12, 0.005);
    EXPECT_NEAR(successFill(Appearance::dark).alphaF(), 0.18, 0.005);
    // name() leaves alpha out, so the dark success fill is the dark success text colour at 18
    // percent opacity.
    EXPECT_EQ(successFill(Appearance::dark).name(), "#4cd964");
    EXPECT_NEAR(selectedBadgeFill().alphaF(), 0.34, 0.005);
    EXPECT_EQ(selectedBadgeFill().name(), "#000000");
}

TEST(WCAGStatusColors, AppearanceFollowsThePalette) {
    // These palettes differ only in window and text colour; the second argument turns either into
    // its high-contrast variant.
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    EXPECT_EQ(appearanceOf(light, false), Appearance::light);
    EXPECT_EQ(appearanceOf(dark, false), Appearance::dark);
    EXPECT_EQ(appearanceOf(light, true), Appearance::highContrastLight);
    EXPECT_EQ(appearanceOf(dark, true), Appearance::highContrastDark);
}

class AnnouncerTest : public testing::Test {
  protected:
    void SetUp() override {
        AccessibleAnnouncer::setRecorder([this](const AccessibleAnnouncer::Announcement& a) { heard.push_back(a); });
    }
    void TearDown() override { AccessibleAnnouncer::setRecorder({}); }
    std::vector<AccessibleAnnouncer::Announcement> heard;
};

TEST_F(AnnouncerTest, TrimsAndDropsBlankMessages) {
    // Text of whitespace alone records nothing, even at high priority.
    AccessibleAnnouncer::announce(" \n\t ", AnnouncementPriority::high);
    EXPECT_TRUE(heard.empty());
    // Leading and trailing whitespace, the newline included, is trimmed before the text is
    // recorded.
    AccessibleAnnouncer::announce(" Finished tracing cat, 97 percent match\n", AnnouncementPriority::medium);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].text, "Finished tracing cat, 97 percent match");
    EXPECT_EQ(heard[0].priority, 50);
}

TEST_F(AnnouncerTest, PostsForTheApplicationWithoutAShownWindowAndCarriesThePriorityNumber) {
    // With every top-level window hidden, the announcement's target is the application object.
    for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
    AccessibleAnnouncer::announce("Trace failed: no image", AnnouncementPriority::high);
    AccessibleAnnouncer::announce("Copied", AnnouncementPriority::low);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].priority, 90);
    EXPECT_EQ(heard[1].priority, 10);
    EXPECT_EQ(heard[0].target, static_cast<QObject*>(qApp));
}

// Screen readers are told through an object that becomes showing with the text as its name: a
// notification, an alert for the high priority.
TEST_F(AnnouncerTest, AShownWindowsBannerBecomesShowingAsANotificationOrAnAlert) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    // A shown window becomes the target and gets a banner child named qv-accessible-announcer.
    AccessibleAnnouncer::announce("Copied SVG", AnnouncementPriority::low);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].target, static_cast<QObject*>(&window));
    auto* banner = window.findChild<QWidget*>(QStringLiteral("qv-accessible-announcer"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(banner);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Notification);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Copied SVG"));
    EXPECT_FALSE(accessible->state().invisible);

    // The next message comes in a banner of its own; the earlier one goes.
    AccessibleAnnouncer::announce("Trace failed", AnnouncementPriority::high);
    // Exactly one banner child means the earlier one was removed from the window, not merely
    // hidden.
    const auto banners = window.findChildren<QWidget*>(QStringLiteral("qv-accessible-announcer"));
    ASSERT_EQ(banners.size(), 1);
    EXPECT_NE(banners[0], banner);
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(banners[0]);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alert->text(QAccessible::Name), QStringLiteral("Trace failed"));
}

}  // namespace
}  // namespace qv::app
