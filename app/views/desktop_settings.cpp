// GIO's headers name struct members `signals`, which Qt's keyword macros would rewrite: this
// file includes no Qt header.
#include "app/views/desktop_settings.h"

#include <gio/gio.h>

namespace qv::app::DesktopSettings {
namespace {

// One settings object per schema for the process's life: GIO keeps it current with the desktop.
GSettings* settingsFor(const char* schemaID, const char* key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr)
        return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaID, TRUE);
    if (schema == nullptr)
        return nullptr;
    const bool hasKey = g_settings_schema_has_key(schema, key);
    g_settings_schema_unref(schema);
    return hasKey ? g_settings_new(schemaID) : nullptr;
}

std::optional<bool> readBoolean(GSettings* settings, const char* key) {
    if (settings == nullptr)
        return std::nullopt;
    return g_settings_get_boolean(settings, key) != FALSE;
}

constexpr const char* kAnimationsKey = "enable-animations";
constexpr const char* kHighContrastKey = "high-contrast";

}  // namespace

std::optional<bool> reduceMotion() {
    static GSettings* const interface = settingsFor("org.gnome.desktop.interface", kAnimationsKey);
    const std::optional<bool> animations = readBoolean(interface, kAnimationsKey);
    if (!animations)
        return std::nullopt;
    return !*animations;
}

std::optional<bool> highContrast() {
    static GSettings* const accessibility = settingsFor("org.gnome.desktop.a11y.interface", kHighContrastKey);
    return readBoolean(accessibility, kHighContrastKey);
}

}  // namespace qv::app::DesktopSettings
