// The plug-in's editor as a host shows it: Velmora.so loaded through JUCE's
// VST 2.4 hosting on the virtual display, its editor opened in a host window
// and closed again. Pictures of the open editor go to the screenshots folder
// for a person to look at: editor.png as it opens, then editor-<block>.png
// with each block selected through the host.

#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport
{
void installXErrorHandler();
}

// JUCE's VST hosting (the test host's side) asks the display for the plug-in
// window's children and never frees the list; that is the host's leak, not
// the plug-in's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:XQueryTree\n";
}

namespace
{
class HostGuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        testsupport::installXErrorHandler();
        juce::initialiseJuce_GUI();
    }
    void TearDown() override { juce::shutdownJuce_GUI(); }
};

::testing::Environment* const hostGuiEnvironment = ::testing::AddGlobalTestEnvironment (new HostGuiEnvironment());

bool runUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000)
{
    return testsupport::runMessageLoopUntil (condition, timeoutMilliseconds);
}

// A plain window on the desktop that holds the host's editor component.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow (juce::Component& content)
    {
        addAndMakeVisible (content);
        setSize (content.getWidth(), content.getHeight());
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }

    void childBoundsChanged (juce::Component* child) override { setSize (child->getWidth(), child->getHeight()); }
};

// What the display shows inside the window, the plug-in's own window included.
juce::Image grabWindow (juce::Component& window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    const auto nativeWindow = (::Window) window.getPeer()->getNativeHandle();
    const auto root = DefaultRootWindow (display);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, nativeWindow, root, 0, 0, &x, &y, &child);
    const int width = window.getWidth(), height = window.getHeight();
    XImage* shot = XGetImage (display, root, x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    juce::Image image;
    if (shot != nullptr)
    {
        image = juce::Image (juce::Image::RGB, width, height, true);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px)
            {
                const unsigned long pixel = XGetPixel (shot, px, py);
                image.setPixelAt (px, py,
                                  juce::Colour ((juce::uint8) ((pixel & shot->red_mask) >> 16),
                                                (juce::uint8) ((pixel & shot->green_mask) >> 8),
                                                (juce::uint8) (pixel & shot->blue_mask)));
            }
        XDestroyImage (shot);
    }
    XCloseDisplay (display);
    return image;
}

bool savePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

// The host's index of the parameter that chooses the block the editor shows.
constexpr int selectedEffectParameter = 97;

juce::File screenshotFolder()
{
    return juce::File (VELMORA_SCREENSHOTS_DIR);
}
} // namespace

TEST (VelmoraEditorTest, OpensAtItsBaseSizeAndClosesThreeTimes)
{
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, VELMORA_VST_PATH);
    ASSERT_FALSE (types.isEmpty());
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    EXPECT_TRUE (plugin->hasEditor());

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        {
            HostWindow window (*editor);
            EXPECT_TRUE (runUntil ([&] { return editor->getWidth() == 792 && editor->getHeight() == 565; }));
            EXPECT_EQ (editor->getWidth(), 792);
            EXPECT_EQ (editor->getHeight(), 565);

            if (round == 0)
            {
                // Time for the plug-in's own message thread to paint.
                testsupport::runMessageLoop (1500);
                const auto picture = grabWindow (window);
                ASSERT_TRUE (picture.isValid());
                EXPECT_TRUE (savePng (picture, screenshotFolder().getChildFile ("editor.png")));

                // Each block of the selector, chosen as host automation would.
                const char* blocks[] = { "master", "looper", "filter1", "filter2", "distortion", "gate", "pan", "delay" };
                auto* selectedEffect = plugin->getHostedParameter (selectedEffectParameter);
                ASSERT_NE (selectedEffect, nullptr);
                for (int block = 0; block < 8; ++block)
                {
                    selectedEffect->setValue ((float) block / 7.0f);
                    testsupport::runMessageLoop (400);
                    const auto blockPicture = grabWindow (window);
                    ASSERT_TRUE (blockPicture.isValid());
                    EXPECT_TRUE (savePng (blockPicture, screenshotFolder().getChildFile (
                                                            "editor-" + juce::String (blocks[block]) + ".png")));
                }
            }
            window.removeChildComponent (editor.get());
        }
        editor.reset();
        testsupport::runMessageLoop (200);
    }
    plugin.reset();
    testsupport::runMessageLoop (100);
}
