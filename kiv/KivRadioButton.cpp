/*
 * Implements three push-to-select buttons for one value each. KivRadioButton maps an exposed
 * parameter's 0..1 value to a step with stepOf and back with valueOfStep, and wraps each press in
 * a host change gesture. The gesture opens on mouseDown, the value is sent on mouseUp, and one
 * undo step is recorded per click. MetroRadioButton keeps that behaviour but paints a colour fill
 * and the step's text instead of an image. InternalMetroRadioButton holds a cloned object
 * parameter, writes its own index into it on release, and sends and records without a host
 * gesture.
 */
#include "kiv/KivRadioButton.h"

#include "core/model/InternalParameter.h"
#include "core/model/MidiModMatrixButler.h"
#include "core/model/ServiceInterfaces.h"
#include "kiv/CommandButton.h"
#include "kiv/EditGesture.h"
#include "kiv/ImageTable.h"
#include "kiv/WidgetStyle.h"

KivRadioButton::KivRadioButton() = default;

KivRadioButton::~KivRadioButton()
{
    // gestureOpen is set only when a changer existed at the press, so this closes exactly the
    // gesture that press opened.
    if (gestureOpen)
        if (auto* changer = getParameterChanger())
            changer->endParameterChangeGesture (getPrimaryId());
}

void KivRadioButton::initialise (int, int)
{
    // The width and height arguments are ignored, and the size comes from the widget style.
    const auto size = widgetstyle::buttonSize();
    setDefaultSize (size.x, size.y);
    offImageId = 10006;
    onImageId = 10005;
    downImageId = 10007;
    source = widgetstyle::buttonImageSource();
    destination = widgetstyle::buttonImageDestination();
    overlayColour = widgetstyle::overlayColour();
    midiLearnTextColour = widgetstyle::midiLearnTextColour();
    midiLearnFont = widgetstyle::smallFont();
}

void KivRadioButton::setImages (int offImage, int onImage, int downImage)
{
    offImageId = offImage;
    onImageId = onImage;
    downImageId = downImage;
    repaint();
}

void KivRadioButton::setIndex (int newIndex, int newLastStep)
{
    index = newIndex;
    lastStep = newLastStep;
    // Reads the current parameter value so that a button added to an existing row shows as
    // selected at once when its index is the active step.
    if (auto* getter = getParameterGetter(); getter != nullptr && getPrimaryId() >= 0)
        currentStep = stepOf (getter->getParameterValue (getPrimaryId()));
    // Registers the parameter with the undo snapshot, and does so only for a valid id.
    if (getPrimaryId() >= 0)
        undoSnapshot.addExposedParameter (getPrimaryId());
    repaint();
}

int KivRadioButton::stepOf (float value) const
{
    // Splits 0..1 into lastStep + 1 equal bands. For example, with lastStep 3, 0.5 gives int(4 x
    // 0.5) = 2, and 1.0 gives 4, which is clamped to 3.
    return juce::jmin (lastStep, (int) ((float) (lastStep + 1) * value));
}

float KivRadioButton::valueOfStep (int step) const
{
    // A button without setIndex has no steps to divide by.
    return lastStep > 0 ? (float) step / (float) lastStep : 0.0f;
}

void KivRadioButton::exposedParameterChanged (int id, float value)
{
    // Every button of a row hears every parameter; only its own id is handled.
    if (id != getPrimaryId())
        return;
    const int step = stepOf (value);
    // Repaints only when the step actually changes, because values inside one band map to the same
    // step.
    if (step != currentStep)
    {
        currentStep = step;
        repaint();
    }
}

void KivRadioButton::mouseDown (const juce::MouseEvent& e)
{
    // A learning press opens no gesture, so the matching mouseUp returns at its first test.
    if (isLearning())
    {
        getMidiControlConfig()->learnParameter (getPrimaryId());
        return;
    }
    // Ctrl or Alt marks the press as a reset. The release then sends nothing, but it still closes
    // the gesture and records the undo step.
    modifierPress = e.mods.isCtrlDown() || e.mods.isAltDown();
    // Takes the undo reference before any value changes, so the step recorded on release compares
    // against the state at the press.
    EditGesture::takeUndoReference (*this, undoSnapshot);
    auto* changer = getParameterChanger();
    if (changer != nullptr)
    {
        changer->beginParameterChangeGesture (getPrimaryId());
        gestureOpen = true;
    }
    if (modifierPress)
    {
        if (auto* getter = getParameterGetter())
        {
            // The host receives the raw default, while the undo snapshot stores the default's step
            // value. For example, with lastStep 3, a default of 0.4 is step 1 and is recorded as
            // 1/3.
            const float d = getter->getParameterDefaultValue (getPrimaryId());
            currentStep = stepOf (d);
            undoSnapshot.setExposedValue (getPrimaryId(), valueOfStep (currentStep));
            if (changer != nullptr)
                changer->setParameterNotifyingHost (getPrimaryId(), d);
        }
    }
    pressed = true;
    repaint();
}

void KivRadioButton::mouseUp (const juce::MouseEvent& e)
{
    if (! gestureOpen)
        return;
    auto* changer = getParameterChanger();
    // A pattern selected or a program loaded since the press ends the click unsent.
    if (! modifierPress && EditGesture::mayContinue (*this, undoSnapshot))
    {
        const auto position = e.getEventRelativeTo (this).getPosition();
        // The bounds test is inclusive on both edges. A release outside leaves currentStep
        // unchanged, and that unchanged step is still sent.
        if (position.x >= 0 && position.x <= getWidth() && position.y >= 0 && position.y <= getHeight())
            currentStep = index;
        undoSnapshot.setExposedValue (getPrimaryId(), valueOfStep (currentStep));
        EditGesture::sendValue (*this, undoSnapshot, getPrimaryId(), valueOfStep (currentStep));
    }
    gestureOpen = false;
    // Only reached with gestureOpen true, which mouseDown sets only after finding a changer.
    changer->endParameterChangeGesture (getPrimaryId());
    // Not mergeable, so each click becomes its own undo step.
    EditGesture::recordUndoStep (*this, undoSnapshot, false);
    pressed = false;
    repaint();
}

void KivRadioButton::setImageAreas (const juce::Rectangle<int>& newSource,
                                    const juce::Rectangle<int>& newDestination)
{
    source = newSource;
    destination = newDestination;
    repaint();
}

int KivRadioButton::currentImageId() const
{
    // The selected image takes precedence over the pressed one, so pressing the already-active
    // button keeps the on image.
    if (isSelected())
        return onImageId;
    return pressed ? downImageId : offImageId;
}

void KivRadioButton::paint (juce::Graphics& g)
{
    paintContent (g);
    if (isLearning())
    {
        // A source number of -1 is treated as no controller assigned and is shown as "-".
        const int number = getMidiControlConfig()->sourceForParameter (getPrimaryId()).number;
        paintMidiLearn (g, number != -1, number);
    }
}

void KivRadioButton::paintContent (juce::Graphics& g)
{
    const int id = currentImageId();
    // An image id of 0 draws nothing, and so does a missing image table.
    if (id != 0 && getImageTable() != nullptr)
        drawImageRegion (g, getImageTable()->getImage (id), source, destination);
}

void KivRadioButton::paintMidiLearn (juce::Graphics& g, bool hasController, int controllerNumber)
{
    // A translucent cover over the button image keeps the learn number readable.
    g.setColour (overlayColour.withAlpha (0.8f));
    g.fillRect (getLocalBounds());
    g.setColour (midiLearnTextColour);
    g.setFont (midiLearnFont);
    g.drawText (hasController ? juce::String (controllerNumber) : juce::String ("-"), getLocalBounds(),
                juce::Justification::centred, true);
}

//==============================================================================
void MetroRadioButton::initialise (int width, int height)
{
    KivRadioButton::initialise (width, height);
    // The base initialise sets the style size, and this line replaces it with the caller's width
    // and height.
    setDefaultSize (width, height);
    // The fill colours from here on can later be replaced by the setters below.
    selectedFill = juce::Colour (0xffa9a9a9);
    selectedText = widgetstyle::textColour();
    normalFill = juce::Colour (0x00ffffff);
    normalText = widgetstyle::textColour();
    hoverFill = widgetstyle::hoverFillColour();
    hoverText = widgetstyle::textColour();
    font = widgetstyle::font();
    justification = juce::Justification::centred;
}

void MetroRadioButton::mouseEnter (const juce::MouseEvent& e)
{
    // The base handler runs before the hover flag is set.
    juce::Component::mouseEnter (e);
    hover = true;
    repaint();
}

void MetroRadioButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Component::mouseExit (e);
    hover = false;
    repaint();
}

juce::Colour MetroRadioButton::currentFillColour() const
{
    // Selection takes precedence over hover, so the selected button keeps its fill while the
    // pointer is over it.
    if (isSelected())
        return selectedFill;
    return hover ? hoverFill : normalFill;
}

void MetroRadioButton::paintContent (juce::Graphics& g)
{
    const juce::Colour textColour = isSelected() ? selectedText : (hover ? hoverText : normalText);
    g.setColour (currentFillColour());
    g.fillRect (getLocalBounds());
    juce::String text;
    if (auto* getter = getParameterGetter())
        text = getter->getDiscreteValueText (getPrimaryId(), getIndex());
    g.setColour (textColour);
    g.setFont (font);
    g.drawText (text, getLocalBounds(), juce::Justification (justification), false);
}

void MetroRadioButton::setSelectedFillColour (juce::Colour c)
{
    selectedFill = c;
    repaint();
}

void MetroRadioButton::setSelectedTextColour (juce::Colour c)
{
    selectedText = c;
    repaint();
}

void MetroRadioButton::setNormalFillColour (juce::Colour c)
{
    normalFill = c;
    repaint();
}

void MetroRadioButton::setNormalTextColour (juce::Colour c)
{
    normalText = c;
    repaint();
}

void MetroRadioButton::setHoverFillColour (juce::Colour c)
{
    hoverFill = c;
    repaint();
}

void MetroRadioButton::setHoverTextColour (juce::Colour c)
{
    hoverText = c;
    repaint();
}

//==============================================================================
InternalMetroRadioButton::InternalMetroRadioButton() = default;
InternalMetroRadioButton::~InternalMetroRadioButton() = default;

void InternalMetroRadioButton::initialise (int, int)
{
    const auto size = widgetstyle::buttonSize();
    setDefaultSize (size.x, size.y);
    textArea = widgetstyle::midiLearnTextArea();
    font = widgetstyle::font();
}

void InternalMetroRadioButton::postInitialise()
{
    // Keeps a private clone of the value. If there is no getter or the id is invalid, value stays
    // null, and then presses are ignored.
    if (auto* getter = getParameterGetter(); getter != nullptr && getPrimaryId() >= 0)
        value.reset (getter->getInternalValue (getPrimaryId()).clone());
    // Object parameters are registered separately from exposed ones in the undo snapshot.
    if (getPrimaryId() >= 0)
        undoSnapshot.addObjectParameter (getPrimaryId());
}

void InternalMetroRadioButton::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

int InternalMetroRadioButton::getValue() const
{
    const auto* integer = dynamic_cast<const IntegerParameter*> (value.get());
    // A value that is not an IntegerParameter reads as 0, which makes the button with index 0 the
    // selected one.
    return integer != nullptr ? integer->getValue() : 0;
}

void InternalMetroRadioButton::internalParameterChanged (int id, const InternalParameter& newValue)
{
    if (id != getPrimaryId())
        return;
    // Clones and repaints only when the new value differs from the held one, or when none is held
    // yet.
    if (value == nullptr || ! value->isEqual (newValue))
    {
        value.reset (newValue.clone());
        repaint();
    }
}

void InternalMetroRadioButton::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void InternalMetroRadioButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void InternalMetroRadioButton::send()
{
    if (auto* changer = getParameterChanger(); changer != nullptr && value != nullptr)
        changer->setInternalParameterValue (getPrimaryId(), *value);
}

void InternalMetroRadioButton::record()
{
    if (value != nullptr)
        undoSnapshot.setObjectValue (getPrimaryId(), *value);
    EditGesture::recordUndoStep (*this, undoSnapshot, false);
}

void InternalMetroRadioButton::mouseDown (const juce::MouseEvent& e)
{
    modifierPress = e.mods.isCtrlDown() || e.mods.isAltDown();
    // Returns before pressed is set, so a button without a value never shows a pressed state.
    if (value == nullptr)
        return;
    EditGesture::takeUndoReference (*this, undoSnapshot);
    if (modifierPress)
    {
        if (auto* getter = getParameterGetter())
        {
            const auto& fallback = getter->getInternalDefault (getPrimaryId());
            // The reset is sent and recorded at the press, and only when the value is not already
            // the default.
            if (! value->isEqual (fallback))
            {
                value.reset (fallback.clone());
                send();
                record();
            }
        }
    }
    pressed = true;
    repaint();
}

void InternalMetroRadioButton::mouseUp (const juce::MouseEvent&)
{
    if (! modifierPress && value != nullptr)
    {
        // There is no position test, so a release anywhere selects the index. A non-integer value
        // is sent and recorded unchanged.
        if (auto* integer = dynamic_cast<IntegerParameter*> (value.get()))
            integer->setValue (index);
        send();
        record();
    }
    pressed = false;
    repaint();
}

void InternalMetroRadioButton::paint (juce::Graphics& g)
{
    if (isSelected())
    {
        g.setColour (selectedFill);
        g.fillRect (getLocalBounds());
    }
    else if (hover)
    {
        g.setColour (hoverFill);
        g.fillRect (getLocalBounds());
    }
    // An empty text area skips the text, leaving only the fill.
    if (textArea.getWidth() > 0 && textArea.getHeight() > 0)
    {
        g.setColour (textColour);
        g.setFont (font);
        g.drawText (text, textArea, juce::Justification (justification), false);
    }
}
