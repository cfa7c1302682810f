/*
 * Constrains editor resizing so the scaled region keeps the height-to-width ratio of its base
 * geometry while its margins stay fixed in pixels. setGeometry derives the region's corners, ratio
 * and margins from base-size positions. heightForWidth and widthForHeight convert between whole
 * editor sizes through them. In mode 0, checkBounds applies the size and on-screen limits, picks
 * which dimension follows the other, anchors the result and stores it through storeSize. Mode 1
 * uses the base class's rule and stores nothing.
 */
#include "kiv/ComponentRatioConstrainer.h"

#include "core/model/ServiceInterfaces.h"

ComponentRatioConstrainer::ComponentRatioConstrainer (ProcessCoreCallback* callback)
    : coreCallback (callback), sizeConfiguration (dynamic_cast<UISizeConfiguration*> (callback))
{
}

ComponentRatioConstrainer::~ComponentRatioConstrainer() = default;

void ComponentRatioConstrainer::setGeometry (juce::Point<int> panelPosition, juce::Point<int> start,
                                             juce::Point<int> end)
{
    panelX = panelPosition.x;
    panelY = panelPosition.y;
    startX = start.x;
    startY = start.y;
    endX = end.x;
    endY = end.y;
    left = panelX + startX;
    top = panelY + startY;
    right = panelX + endX;
    bottom = panelY + endY;
    // Ratio is region height over width: start (0,0) and end (400,300) give 0.75. A zero-width
    // region gives 0, which makes checkBounds leave bounds alone.
    ratio = endX != startX ? (float) (endY - startY) / (float) (endX - startX) : 0.0f;
    // With the panel at (10,20) and end (400,300), right is 410 and bottom 320, so the margins are
    // 382 and 245.
    rightMargin = baseWidth - right;
    bottomMargin = baseHeight - bottom;
}

void ComponentRatioConstrainer::setNormalMinimumSize (int width, int height)
{
    normalMinWidth = width;
    normalMinHeight = height;
    // Only the minimum of the current mode is applied now; the other one is kept for setMode.
    if (mode == 0)
        setMinimumSize (width, height);
}

void ComponentRatioConstrainer::setPopupMinimumSize (int width, int height)
{
    popupMinWidth = width;
    popupMinHeight = height;
    if (mode == 1)
        setMinimumSize (width, height);
}

void ComponentRatioConstrainer::setMode (int newMode)
{
    mode = newMode;
    if (mode == 0)
        setMinimumSize (normalMinWidth, normalMinHeight);
    else if (mode == 1)
        setMinimumSize (popupMinWidth, popupMinHeight);
}

void ComponentRatioConstrainer::storeSize (int width, int height)
{
    // Allocated on first store, so getStoredSize returns null until some size has been kept.
    storedSize = std::make_unique<Size> (Size { width, height });
    if (sizeConfiguration != nullptr)
        sizeConfiguration->setEditorSize ({ width, height });
}

int ComponentRatioConstrainer::heightForWidth (int width) const
{
    // Whole width minus the right margin and the left offset gives the region width, times ratio
    // its height, plus top and bottom margin. With left 10, rightMargin 382, top 20, bottomMargin
    // 245 and ratio 0.75: (792-382-10)*0.75+20+245 = 565. A negative width counts as 0.
    return juce::roundToInt ((float) (juce::jmax (width, 0) - rightMargin - left) * ratio + (float) top
                             + (float) bottomMargin);
}

int ComponentRatioConstrainer::widthForHeight (int height) const
{
    // The inverse: (565-245-20)/0.75+10+382 = 792. checkBounds calls it only after turning away a
    // zero ratio.
    return juce::roundToInt ((float) (height - bottomMargin - top) / ratio + (float) left + (float) rightMargin);
}

void ComponentRatioConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                             const juce::Rectangle<int>& limits, bool stretchingTop,
                                             bool stretchingLeft, bool stretchingBottom, bool stretchingRight)
{
    // No usable ratio: the proposed bounds pass unchanged and nothing is stored.
    if (ratio == 0.0f)
        return;
    if (mode == 1)
    {
        // In pop-up mode the base rule decides and no size is stored.
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft,
                                                       stretchingBottom, stretchingRight);
        return;
    }

    // The base's rule up to its aspect-ratio step: size limits, then the
    // amounts that must stay on screen.
    const int minW = getMinimumWidth(), maxW = getMaximumWidth();
    const int minH = getMinimumHeight(), maxH = getMaximumHeight();
    // A left-edge drag keeps the right edge fixed, so the left edge is clamped to between maxW and
    // minW from it; otherwise the width is clamped directly.
    if (stretchingLeft)
        bounds.setLeft (juce::jlimit (previous.getRight() - maxW, previous.getRight() - minW, bounds.getX()));
    else
        bounds.setWidth (juce::jlimit (minW, maxW, bounds.getWidth()));
    if (stretchingTop)
        bounds.setTop (juce::jlimit (previous.getBottom() - maxH, previous.getBottom() - minH, bounds.getY()));
    else
        bounds.setHeight (juce::jlimit (minH, maxH, bounds.getHeight()));

    // An empty rectangle stops here and is not stored.
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return;

    if (const int minOffTop = getMinimumWhenOffTheTop(); minOffTop > 0)
    {
        // A rectangle may rise above the top of limits only while minOffTop pixels of it stay
        // inside: limits y 0, minOffTop 50 and height 300 give a limit of -250. One no taller than
        // minOffTop may not rise above at all.
        const int limit = limits.getY() + juce::jmin (minOffTop - bounds.getHeight(), 0);
        if (bounds.getY() < limit)
        {
            if (stretchingTop)
                bounds.setTop (limits.getY());
            else
                bounds.setY (limit);
        }
    }
    if (const int minOffLeft = getMinimumWhenOffTheLeft(); minOffLeft > 0)
    {
        const int limit = limits.getX() + juce::jmin (minOffLeft - bounds.getWidth(), 0);
        if (bounds.getX() < limit)
        {
            if (stretchingLeft)
                bounds.setLeft (limits.getX());
            else
                bounds.setX (limit);
        }
    }
    if (const int minOffBottom = getMinimumWhenOffTheBottom(); minOffBottom > 0)
    {
        // At the bottom, min(minOffBottom, height) pixels must stay above the bottom of limits.
        const int limit = limits.getBottom() - juce::jmin (minOffBottom, bounds.getHeight());
        if (bounds.getY() > limit)
        {
            if (stretchingBottom)
                bounds.setBottom (limits.getBottom());
            else
                bounds.setY (limit);
        }
    }
    if (const int minOffRight = getMinimumWhenOffTheRight(); minOffRight > 0)
    {
        const int limit = limits.getRight() - juce::jmin (minOffRight, bounds.getWidth());
        if (bounds.getX() > limit)
        {
            if (stretchingRight)
                bounds.setRight (limits.getRight());
            else
                bounds.setX (limit);
        }
    }

    // Checked again because pinning a stretched edge to limits can collapse the rectangle.
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return;

    // A drag of only top or bottom edges makes width follow, one of only left or right edges makes
    // height follow.
    const bool onlyVertical = (stretchingTop || stretchingBottom) && ! (stretchingLeft || stretchingRight);
    const bool onlyHorizontal = (stretchingLeft || stretchingRight) && ! (stretchingTop || stretchingBottom);
    bool widthFollows;
    if (onlyVertical)
        widthFollows = true;
    else if (onlyHorizontal)
        widthFollows = false;
    else
    {
        // For a corner drag, width follows when the shape became narrower: 800x600 (1.33) dragged
        // to 820x700 (1.17) gives width from height 700.
        const double oldRatio = previous.getHeight() >= 1 ? previous.getWidth() / (double) previous.getHeight() : 0.0;
        const double newRatio = bounds.getWidth() / (double) bounds.getHeight();
        widthFollows = oldRatio > newRatio;
    }

    if (widthFollows)
    {
        bounds.setWidth (widthForHeight (bounds.getHeight()));
        // A derived width outside its limits is clamped and the height recomputed from it, so the
        // ratio holds.
        if (bounds.getWidth() < minW || bounds.getWidth() > maxW)
        {
            bounds.setWidth (juce::jlimit (minW, maxW, bounds.getWidth()));
            bounds.setHeight (heightForWidth (bounds.getWidth()));
        }
    }
    else
    {
        bounds.setHeight (heightForWidth (bounds.getWidth()));
        if (bounds.getHeight() < minH || bounds.getHeight() > maxH)
        {
            bounds.setHeight (juce::jlimit (minH, maxH, bounds.getHeight()));
            bounds.setWidth (widthForHeight (bounds.getHeight()));
        }
    }

    // A one-direction drag centres the derived dimension on the previous rectangle: width falling
    // from 800 to 700 moves x right by 50.
    if (onlyVertical)
        bounds.setX (previous.getX() + (previous.getWidth() - bounds.getWidth()) / 2);
    else if (onlyHorizontal)
        bounds.setY (previous.getY() + (previous.getHeight() - bounds.getHeight()) / 2);
    else
    {
        // A corner drag from the left or top keeps the opposite edge where it was.
        if (stretchingLeft)
            bounds.setX (previous.getRight() - bounds.getWidth());
        if (stretchingTop)
            bounds.setY (previous.getBottom() - bounds.getHeight());
    }

    // Only results reaching this point are stored and handed to the core.
    storeSize (bounds.getWidth(), bounds.getHeight());
}
