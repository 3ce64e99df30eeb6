/*
 * Asks the machine which OpenGL it offers without opening a window. ProbeOpenGl takes a
 * process-wide mutex, keeps signal handlers and leak checking in check, and then follows one path:
 * it loads libEGL once and fills an Egl table of entry points, binds the OpenGL API and opens a
 * display, preferring the surfaceless platform. QueryContext then picks a config, makes a context,
 * makes it current with no surface, reads the GL strings and tears everything down in reverse
 * order. ParseGlVersion and GlDriverVersion only work on text and touch no EGL state.
 */
#include "libs/platform/EglProbe.h"

#include "libs/platform/SignalHandlerGuard.h"

#include <cstdint>
#include <dlfcn.h>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
// Set under AddressSanitizer, by GCC's macro or clang's __has_feature. It turns DriverAllocations
// into a pair of leak-checker disable and enable calls.
#define KV_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_LEAK_CHECKER 1
#endif
#endif
#ifdef KV_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace kv {

namespace {

// The few EGL and GL names used, declared here so no EGL headers are needed.
using EGLint = int32_t;
using EGLBoolean = unsigned;
using EGLenum = unsigned;
using EGLDisplay = void*;
using EGLConfig = void*;
using EGLContext = void*;
using EGLSurface = void*;
using GLenum = unsigned;

constexpr EGLint kEglNone = 0x3038;
constexpr EGLint kEglSurfaceType = 0x3033;
constexpr EGLint kEglPbufferBit = 0x0001;
constexpr EGLint kEglRenderableType = 0x3040;
constexpr EGLint kEglOpenglBit = 0x0008;
constexpr EGLenum kEglOpenglApi = 0x30A2;
constexpr EGLint kEglContextMajorVersion = 0x3098;
constexpr EGLint kEglContextMinorVersion = 0x30FB;
constexpr EGLint kEglContextOpenglProfileMask = 0x30FD;
constexpr EGLint kEglContextOpenglCoreProfileBit = 0x1;
constexpr EGLenum kEglPlatformSurfacelessMesa = 0x31DD;
constexpr GLenum kGlVendor = 0x1F00;
constexpr GLenum kGlRenderer = 0x1F01;
constexpr GLenum kGlVersion = 0x1F02;

// The entry-point table. The ten names resolved by dlsym are all required. getPlatformDisplay and
// getString come through eglGetProcAddress; getPlatformDisplay may stay null.
struct Egl {
    void* (*getProcAddress)(const char*) = nullptr;
    EGLDisplay (*getDisplay)(void*) = nullptr;
    EGLBoolean (*initialize)(EGLDisplay, EGLint*, EGLint*) = nullptr;
    EGLBoolean (*terminate)(EGLDisplay) = nullptr;
    EGLBoolean (*bindApi)(EGLenum) = nullptr;
    EGLBoolean (*chooseConfig)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*) = nullptr;
    EGLContext (*createContext)(EGLDisplay, EGLConfig, EGLContext, const EGLint*) = nullptr;
    EGLBoolean (*destroyContext)(EGLDisplay, EGLContext) = nullptr;
    EGLBoolean (*makeCurrent)(EGLDisplay, EGLSurface, EGLSurface, EGLContext) = nullptr;
    EGLBoolean (*releaseThread)() = nullptr;
    EGLDisplay (*getPlatformDisplay)(EGLenum, void*, const EGLint*) = nullptr;
    const unsigned char* (*getString)(GLenum) = nullptr;
};

// The drivers keep a few blocks for the life of the process; under the leak
// checker they are not counted as our leaks.
class DriverAllocations {
public:
#ifdef KV_LEAK_CHECKER
    // Allocations made on this thread between construction and destruction are not reported.
    // ProbeOpenGl keeps one alive across the whole probe.
    DriverAllocations() {
        __lsan_disable();
    }
    ~DriverAllocations() {
        __lsan_enable();
    }
#else
    DriverAllocations() {}
    ~DriverAllocations() {}
#endif
};

// On a missing symbol, function is left null and the result is false.
template <typename F>
bool Resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// The library stays loaded for the life of the process: drivers start threads
// and register exit handlers that must not outlive their code.
void* EglLibrary() {
    // The function-local static makes dlopen run only once, and its initialisation is thread-safe.
    // A failed load stays null for every later call and is never retried. RTLD_NOW binds every
    // symbol at load; RTLD_LOCAL keeps the library's symbols out of global lookup.
    static void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    return library;
}

bool LoadEgl(Egl& egl) {
    void* library = EglLibrary();
    if (!library)
        return false;
    // The && chain stops at the first name that is missing.
    bool ok = Resolve(library, "eglGetProcAddress", egl.getProcAddress) &&
              Resolve(library, "eglGetDisplay", egl.getDisplay) && Resolve(library, "eglInitialize", egl.initialize) &&
              Resolve(library, "eglTerminate", egl.terminate) && Resolve(library, "eglBindAPI", egl.bindApi) &&
              Resolve(library, "eglChooseConfig", egl.chooseConfig) &&
              Resolve(library, "eglCreateContext", egl.createContext) &&
              Resolve(library, "eglDestroyContext", egl.destroyContext) &&
              Resolve(library, "eglMakeCurrent", egl.makeCurrent) &&
              Resolve(library, "eglReleaseThread", egl.releaseThread);
    if (!ok)
        return false;
    // An extension entry point, so it may be null; OpenDisplay then uses only the default display.
    egl.getPlatformDisplay = reinterpret_cast<decltype(egl.getPlatformDisplay)>(
        egl.getProcAddress("eglGetPlatformDisplayEXT"));
    egl.getString = reinterpret_cast<decltype(egl.getString)>(egl.getProcAddress("glGetString"));
    // Without glGetString no answer can be read, so loading counts as failed.
    return egl.getString != nullptr;
}

// A display that needs no window system: Mesa's surfaceless platform, else the default.
EGLDisplay OpenDisplay(const Egl& egl) {
    EGLint major = 0, minor = 0;
    if (egl.getPlatformDisplay) {
        // When the surfaceless display cannot be initialised, control falls through to the default
        // display.
        EGLDisplay display = egl.getPlatformDisplay(kEglPlatformSurfacelessMesa, nullptr, nullptr);
        if (display && egl.initialize(display, &major, &minor))
            return display;
    }
    EGLDisplay display = egl.getDisplay(nullptr);
    if (display && egl.initialize(display, &major, &minor))
        return display;
    return nullptr;
}

EGLConfig ChooseConfig(const Egl& egl, EGLDisplay display) {
    // Attribute lists are key/value pairs ended by kEglNone. The first asks for pbuffer-capable
    // OpenGL configs; the second drops the surface requirement. Only one config is requested, and
    // count > 0 confirms a match.
    const EGLint withPbuffer[] = {kEglSurfaceType, kEglPbufferBit, kEglRenderableType, kEglOpenglBit, kEglNone};
    const EGLint anySurface[] = {kEglRenderableType, kEglOpenglBit, kEglNone};
    for (const EGLint* attributes : {withPbuffer, anySurface}) {
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (egl.chooseConfig(display, attributes, &config, 1, &count) && count > 0)
            return config;
    }
    return nullptr;
}

// A core 3.3 context where the driver offers one, else whatever it gives by default.
EGLContext MakeContext(const Egl& egl, EGLDisplay display, EGLConfig config) {
    // Key/value pairs: major 3, minor 3, core profile bit.
    const EGLint core33[] = {
        kEglContextMajorVersion,         3,       kEglContextMinorVersion, 3, kEglContextOpenglProfileMask,
        kEglContextOpenglCoreProfileBit, kEglNone};
    EGLContext context = egl.createContext(display, config, nullptr, core33);
    // A null attribute list leaves the version and profile to the driver.
    return context ? context : egl.createContext(display, config, nullptr, nullptr);
}

// A null answer, as when no context is current, becomes an empty string.
std::string GlText(const Egl& egl, GLenum name) {
    const unsigned char* text = egl.getString(name);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

void QueryContext(const Egl& egl, EGLDisplay display, GlProbeResult& result) {
    EGLConfig config = ChooseConfig(egl, display);
    if (!config)
        return;
    EGLContext context = MakeContext(egl, display, config);
    if (!context)
        return;
    // The context is made current with no draw or read surface, because glGetString answers only
    // with a current context. contextMade is true only when GL_VERSION parses. The context is
    // released before it is destroyed.
    if (egl.makeCurrent(display, nullptr, nullptr, context)) {
        result.version = GlText(egl, kGlVersion);
        result.renderer = GlText(egl, kGlRenderer);
        result.vendor = GlText(egl, kGlVendor);
        result.contextMade = ParseGlVersion(result.version, result.glMajor, result.glMinor);
        egl.makeCurrent(display, nullptr, nullptr, nullptr);
    }
    // Runs whether or not makeCurrent succeeded.
    egl.destroyContext(display, context);
}

}  // namespace

// Trace of "4.5 (Core Profile)": the first number reads "4" and stops at '.', the dot is skipped,
// and the second reads "5" and stops at the space. Each number takes at most four digits, so the
// value cannot overflow: "12345.1" reads 1234, then finds '5' where '.' should be and fails. On
// false, major and minor are left unchanged.
bool ParseGlVersion(const std::string& text, unsigned& major, unsigned& minor) {
    size_t pos = 0;
    auto number = [&](unsigned& value) {
        size_t start = pos;
        value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 4)
            value = value * 10 + static_cast<unsigned>(text[pos++] - '0');
        return pos > start;
    };
    unsigned a = 0, b = 0;
    if (!number(a) || pos >= text.size() || text[pos] != '.')
        return false;
    ++pos;
    if (!number(b))
        return false;
    major = a;
    minor = b;
    return true;
}

// Trace of "4.5 (Core Profile) Mesa 22.3.6": the first space ends "4.5", the parenthesised part is
// dropped, leaving " Mesa 22.3.6", and trimming gives "Mesa 22.3.6". "4.6.0 NVIDIA 535.104.05"
// gives "NVIDIA 535.104.05". No space, or an unclosed parenthesis, gives an empty string.
std::string GlDriverVersion(const std::string& text) {
    size_t pos = text.find(' ');
    if (pos == std::string::npos)
        return {};
    std::string rest = text.substr(pos + 1);
    if (!rest.empty() && rest[0] == '(') {
        size_t close = rest.find(')');
        rest = close == std::string::npos ? std::string() : rest.substr(close + 1);
    }
    size_t start = rest.find_first_not_of(' ');
    if (start == std::string::npos)
        return {};
    size_t end = rest.find_last_not_of(' ');
    return rest.substr(start, end - start + 1);
}

GlProbeResult ProbeOpenGl() {
    // One probe at a time: the EGL display of a platform is shared process-wide.
    static std::mutex probeMutex;
    std::lock_guard<std::mutex> lock(probeMutex);
    GlProbeResult result;
    // Both guards are made before the library is loaded, so their scope covers loading and every
    // driver call. They are undone in reverse order on each return.
    SignalHandlerGuard keepHandlers;
    DriverAllocations driverAllocations;
    Egl egl;
    if (!LoadEgl(egl))
        return result;
    result.libraryLoaded = true;
    if (!egl.bindApi(kEglOpenglApi))
        return result;
    EGLDisplay display = OpenDisplay(egl);
    if (!display)
        return result;
    QueryContext(egl, display, result);
    // Reached only once a display was opened; the earlier returns skip terminate and
    // releaseThread.
    egl.terminate(display);
    egl.releaseThread();
    return result;
}

}  // namespace kv
