#include "libs/platform/ToolkitBoxCentring.h"

#include <dlfcn.h>

#include <cstddef>

namespace kv {

namespace {

// GTK and GLib come with the UI library, not with this layer: they are looked
// up among the libraries the process has loaded.
using TypeId = size_t;
using EmissionHook = int (*)(void* hint, unsigned values, const void* parameters, void* data);

struct Toolkit {
    TypeId (*widgetType)() = nullptr;
    TypeId (*messageDialogType)() = nullptr;
    unsigned (*signalLookup)(const char* name, TypeId type) = nullptr;
    unsigned long (*addEmissionHook)(unsigned signal, unsigned detail, EmissionHook hook, void* data,
                                     void (*destroy)(void*)) = nullptr;
    void (*removeEmissionHook)(unsigned signal, unsigned long hook) = nullptr;
    int (*instanceIsA)(void* instance, TypeId type) = nullptr;
    void* (*objectOfValue)(const void* value) = nullptr;
    void* (*transientFor)(void* window) = nullptr;
    void (*setPosition)(void* window, int position) = nullptr;

    bool Loaded() const {
        return widgetType && messageDialogType && signalLookup && addEmissionHook && removeEmissionHook &&
               instanceIsA && objectOfValue && transientFor && setPosition;
    }
};

template <typename Function>
void Find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

const Toolkit& Loaded() {
    static const Toolkit toolkit = [] {
        Toolkit found;
        Find(found.widgetType, "gtk_widget_get_type");
        Find(found.messageDialogType, "gtk_message_dialog_get_type");
        Find(found.signalLookup, "g_signal_lookup");
        Find(found.addEmissionHook, "g_signal_add_emission_hook");
        Find(found.removeEmissionHook, "g_signal_remove_emission_hook");
        Find(found.instanceIsA, "g_type_check_instance_is_a");
        Find(found.objectOfValue, "g_value_get_object");
        Find(found.transientFor, "gtk_window_get_transient_for");
        Find(found.setPosition, "gtk_window_set_position");
        return found;
    }();
    return toolkit;
}

// GTK_WIN_POS_CENTER: centred on the screen.
constexpr int kCentreOnScreen = 1;

}  // namespace

ToolkitBoxCentring::ToolkitBoxCentring() {
    const Toolkit& toolkit = Loaded();
    if (!toolkit.Loaded())
        return;
    // A window is realized as it is first shown, just before the toolkit
    // works out where it goes; the hook runs once the widget's own handler
    // has made it real.
    signal = toolkit.signalLookup("realize", toolkit.widgetType());
    if (signal != 0)
        hook = toolkit.addEmissionHook(signal, 0, &ToolkitBoxCentring::OnRealize, this, nullptr);
}

ToolkitBoxCentring::~ToolkitBoxCentring() {
    if (hook != 0)
        Loaded().removeEmissionHook(signal, hook);
}

int ToolkitBoxCentring::OnRealize(void*, unsigned values, const void* parameters, void* self) {
    const Toolkit& toolkit = Loaded();
    void* const widget = values > 0 ? toolkit.objectOfValue(parameters) : nullptr;
    if (widget == nullptr || !toolkit.instanceIsA(widget, toolkit.messageDialogType()) ||
        toolkit.transientFor(widget) != nullptr)
        return 1;  // not the box: keep waiting
    toolkit.setPosition(widget, kCentreOnScreen);
    static_cast<ToolkitBoxCentring*>(self)->hook = 0;
    return 0;  // the hook goes
}

}  // namespace kv
