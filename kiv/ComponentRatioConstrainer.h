#pragma once

// Keeps one rectangular region of the editor (the main panel) at a fixed
// aspect ratio while the margins around it keep their pixel sizes, and hands
// every accepted size to the core's UISizeConfiguration. Mode 0 applies the
// normal minimum size and the ratio; mode 1 (an embedded pop-up) the pop-up
// minimum and the plain rule of its base. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ProcessCoreCallback;
class UISizeConfiguration;

class ComponentRatioConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    // The editor is laid out for this base size.
    static constexpr int baseWidth = 792;
    static constexpr int baseHeight = 565;

    struct Size
    {
        int width = 0;
        int height = 0;
    };

    // The callback is borrowed and may be null; sizes are stored only when it
    // is also a UISizeConfiguration.
    explicit ComponentRatioConstrainer (ProcessCoreCallback* callback);
    ~ComponentRatioConstrainer() override;

    // The panel's top-left corner in the editor at the base size, and the
    // scaled region's start and end relative to the panel.
    void setGeometry (juce::Point<int> panelPosition, juce::Point<int> start, juce::Point<int> end);
    void setNormalMinimumSize (int width, int height);
    void setPopupMinimumSize (int width, int height);
    void setMode (int newMode);
    int getMode() const { return mode; }

    // Keeps the size and hands it to the core.
    void storeSize (int width, int height);
    const Size* getStoredSize() const { return storedSize.get(); }

    // Round to nearest, halves to even.
    int heightForWidth (int width) const;
    int widthForHeight (int height) const;

    juce::Point<int> getMargins() const { return { rightMargin, bottomMargin }; }
    juce::Point<int> getRegionOrigin() const { return { left, top }; }
    juce::Point<int> getRegionEnd() const { return { right, bottom }; }
    juce::Point<int> getRegionStart() const { return { startX, startY }; }
    float getRatio() const { return ratio; }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                      const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                      bool stretchingBottom, bool stretchingRight) override;

private:
    ProcessCoreCallback* coreCallback;
    UISizeConfiguration* sizeConfiguration;
    int mode = 0;
    int normalMinWidth = 0, normalMinHeight = 0;
    int popupMinWidth = 0, popupMinHeight = 0;
    std::unique_ptr<Size> storedSize;
    int panelX = 0, panelY = 0;
    int startX = 0, startY = 0;
    int endX = 0, endY = 0;
    int left = 0, top = 0;
    int right = 0, bottom = 0;
    float ratio = 1.0f;
    int rightMargin = 0;
    int bottomMargin = 0;
};
