/*
 * Two-state buttons bound to their primary parameter id. KivButtonBase keeps the on state, the
 * hover and press flags, the change gesture, undo and MIDI learn. KivButton paints a table image
 * chosen from that state, and SVGButton paints a drawable. A press begins the gesture and takes
 * the undo reference. completeClick runs on press or on release, depending on toggleOnRelease; it
 * flips and sends the value, ends the gesture and records one undo step. Changes made elsewhere
 * reach the state through exposedParameterChanged.
 */
#include "kiv/KivButtonBase.h"

#include "core/model/MidiModMatrixButler.h"
#include "core/model/ServiceInterfaces.h"
#include "kiv/CommandButton.h"
#include "kiv/EditGesture.h"
#include "kiv/ImageTable.h"
#include "kiv/SVGManager.h"
#include "kiv/WidgetStyle.h"

KivButtonBase::KivButtonBase() = default;

KivButtonBase::~KivButtonBase()
{
    // Ends a gesture that is still open, for example when the button is deleted during a press, so
    // that no change gesture is left unfinished.
    if (gestureOpen)
        if (auto* changer = getParameterChanger())
            changer->endParameterChangeGesture (getPrimaryId());
}

bool KivButtonBase::isOnValue (float value)
{
    // On from 0.5 upwards: 0.5 gives (int) 1.0 = 1, 0.49 gives 0, and negative values give 0 or
    // less, which all count as off.
    return juce::jmin (1, (int) (2.0f * value)) > 0;
}

void KivButtonBase::initialise (int, int)
{
    overlayColour = widgetstyle::overlayColour();
    overlayArea = widgetstyle::midiLearnOverlayArea();
    midiLearnTextArea = widgetstyle::midiLearnTextArea();
    midiLearnTextColour = widgetstyle::midiLearnTextColour();
    midiLearnFont = widgetstyle::smallFont();
}

void KivButtonBase::postInitialise()
{
    // Reads the parameter's current value so the first paint shows the right state. A negative id
    // means no parameter and skips both steps.
    if (auto* getter = getParameterGetter(); getter != nullptr && getPrimaryId() >= 0)
        state = isOnValue (getter->getParameterValue (getPrimaryId()));
    if (getPrimaryId() >= 0)
        undoSnapshot.addExposedParameter (getPrimaryId());
}

void KivButtonBase::exposedParameterChanged (int id, float value)
{
    if (id != getPrimaryId())
        return;
    const bool newState = isOnValue (value);
    if (newState != state)
    {
        state = newState;
        repaint();
    }
}

void KivButtonBase::mouseEnter (const juce::MouseEvent& e)
{
    juce::Component::mouseEnter (e);
    hover = true;
    repaint();
}

void KivButtonBase::mouseExit (const juce::MouseEvent& e)
{
    juce::Component::mouseExit (e);
    hover = false;
    repaint();
}

void KivButtonBase::mouseDown (const juce::MouseEvent& e)
{
    if (isLearning())
    {
        // While learning, a press only hands the id to MIDI learn. No gesture opens, so the
        // matching mouseUp returns early.
        getMidiControlConfig()->learnParameter (getPrimaryId());
        return;
    }
    // Remembered for completeClick, which may run at release, when the modifiers could already
    // have changed.
    modifierPress = e.mods.isCtrlDown() || e.mods.isAltDown();
    editStarted();
    EditGesture::takeUndoReference (*this, undoSnapshot);
    if (auto* changer = getParameterChanger())
    {
        changer->beginParameterChangeGesture (getPrimaryId());
        gestureOpen = true;
    }
    if (! toggleOnRelease)
        completeClick (e);
    pressed = true;
    repaint();
}

void KivButtonBase::mouseUp (const juce::MouseEvent& e)
{
    if (isLearning() && ! gestureOpen)
        return;
    if (toggleOnRelease)
        completeClick (e);
    pressed = false;
    repaint();
}

void KivButtonBase::completeClick (const juce::MouseEvent& e)
{
    auto* changer = getParameterChanger();
    // A click with a modifier (or while learning) sends nothing and records
    // nothing, nor does one that a pattern selected or a program loaded since
    // the press ended.
    const bool sends = ! modifierPress && ! isLearning() && EditGesture::mayContinue (*this, undoSnapshot);
    if (sends)
    {
        const auto position = e.getEventRelativeTo (this).getPosition();
        // The state flips only when the pointer is inside the bounds, edges included. When the
        // button is released outside, the unchanged value is still sent.
        if (position.x >= 0 && position.x <= getWidth() && position.y >= 0 && position.y <= getHeight())
            state = ! state;
        EditGesture::sendValue (*this, undoSnapshot, getPrimaryId(), state ? 1.0f : 0.0f);
    }
    // The gesture ends before editFinished and before the undo step is recorded.
    if (changer != nullptr && gestureOpen)
    {
        gestureOpen = false;
        changer->endParameterChangeGesture (getPrimaryId());
    }
    editFinished();
    if (sends)
    {
        undoSnapshot.setExposedValue (getPrimaryId(), state ? 1.0f : 0.0f);
        EditGesture::recordUndoStep (*this, undoSnapshot, false);
    }
}

void KivButtonBase::paint (juce::Graphics& g)
{
    paintContent (g);
    if (isLearning())
    {
        const int number = getMidiControlConfig()->sourceForParameter (getPrimaryId()).number;
        paintMidiLearn (g, number != -1, number);
    }
}

void KivButtonBase::paintMidiLearn (juce::Graphics& g, bool hasController, int controllerNumber)
{
    g.setColour (overlayColour.withAlpha (0.8f));
    g.fillRect (overlayArea);
    // An empty text area skips the number. A source number of -1 means no controller and shows as
    // a dash.
    if (midiLearnTextArea.getHeight() <= 0 || midiLearnTextArea.getWidth() <= 0)
        return;
    g.setColour (midiLearnTextColour);
    g.setFont (midiLearnFont);
    g.drawText (hasController ? juce::String (controllerNumber) : juce::String ("-"), midiLearnTextArea,
                juce::Justification::centred, true);
}

//==============================================================================
void KivButton::initialise (int width, int height)
{
    KivButtonBase::initialise (width, height);
    const auto size = widgetstyle::buttonSize();
    setDefaultSize (size.x, size.y);
    source = widgetstyle::buttonImageSource();
    destination = widgetstyle::buttonImageDestination();
}

void KivButton::setImages (int offImage, int onImage, int downImage, int overImage)
{
    offImageId = offImage;
    onImageId = onImage;
    downImageId = downImage;
    overImageId = overImage;
    repaint();
}

void KivButton::setImageAreas (const juce::Rectangle<int>& newSource, const juce::Rectangle<int>& newDestination)
{
    source = newSource;
    destination = newDestination;
    repaint();
}

int KivButton::currentImageId() const
{
    // Pressed wins over on, and on wins over hover. An over image id of 0 or less falls back to
    // the off image.
    if (isPressed())
        return downImageId;
    if (getState())
        return onImageId;
    if (isHovered() && overImageId > 0)
        return overImageId;
    return offImageId;
}

void KivButton::paintContent (juce::Graphics& g)
{
    if (auto* images = getImageTable())
        drawImageRegion (g, images->getImage (currentImageId()), source, destination);
}

//==============================================================================
void SVGButton::initialise (int width, int height)
{
    KivButtonBase::initialise (width, height);
    setBufferedToImage (true);
    const auto size = widgetstyle::buttonSize();
    setDefaultSize (size.x, size.y);
}

void SVGButton::setSVGs (const juce::String& offName, const juce::String& offHoverName,
                         const juce::String& offDownName, const juce::String& onName,
                         const juce::String& onHoverName, const juce::String& onDownName)
{
    const juce::String* names[] = { &offName, &offHoverName, &offDownName, &onName, &onHoverName, &onDownName };
    // Slots are filled in the order of the names. An empty name, or no SVG manager, leaves its
    // slot as it was.
    for (size_t slot = 0; slot < drawables.size(); ++slot)
        if (names[slot]->isNotEmpty() && getSVGManager() != nullptr)
            drawables[slot].reset (getSVGManager()->getSVG (*names[slot]));
    repaint();
}

int SVGButton::currentSlot() const
{
    int slot;
    // Hover falls back to the plain drawable of the state when its own drawable is missing. A
    // missing pressed drawable does not fall back; the missing slot gives -1, and nothing is
    // painted.
    if (getState())
        slot = isPressed() ? onDown : (isHovered() && drawables[onHover] != nullptr ? onHover : on);
    else
        slot = isPressed() ? offDown : (isHovered() && drawables[offHover] != nullptr ? offHover : off);
    return drawables[(size_t) slot] != nullptr ? slot : -1;
}

void SVGButton::paintContent (juce::Graphics& g)
{
    const int slot = currentSlot();
    if (slot >= 0)
        drawDrawableToFit (g, drawables[(size_t) slot].get(), getWidth(), getHeight());
}
