/*
 * Draws and edits a routing graph of seven effect blocks between an input node and an output node,
 * and keeps a clone of the routing value taken from the parameter getter. rebuild copies the
 * clone's clamped block positions into nodes and matches the flows list to the clone's valid
 * flows, reusing, deleting or creating one FlowCmpnt per flow. A press either starts a pending
 * flow at a port, after marking in allowed the ports it may snap to, or grabs a block; drags snap
 * the flow or move the block, and mouseUp commits the result into nodes and flows. writeBack then
 * copies nodes and flows into the clone and sends it with one undo step. Each stage asks
 * mayContinueEdit first, which on refusal drops the unfinished edit and rebuilds from the held
 * routing.
 */
#include "editor/RoutingCanvas.h"

#include "core/model/ServiceInterfaces.h"
#include "kiv/EditGesture.h"
#include "kiv/ImageTable.h"
#include "processor/ParameterTable.h"
#include "processor/RoutingState.h"

#include <algorithm>
#include <cmath>

namespace
{
// Index in the image table of the image that paint draws first, under the input and output labels.
constexpr int backgroundImage = 3;
// The most flows that may end at one block or at one output bus.
constexpr int maxFlowsPerPort = 4;
// A press within this many pixels of a port starts a flow there.
constexpr int portRadius = 8;
// A dragged loose end within this many pixels of an allowed port snaps to it; this is wider than
// portRadius.
constexpr int snapRadius = 10;
// A block dragged further than this outside the canvas is taken off it.
constexpr int removeMargin = 5;
// Where a block that is not on the canvas is stored.
constexpr int offCanvasX = -100;
// One menu item per block: item n brings back block n - 1.
constexpr int numShowItems = RoutingCanvas::numBlocks;

// The On parameter of each block node.
constexpr int onParameters[RoutingCanvas::numBlocks] = { parameterid::LoopOn,  parameterid::Fltr1On,
                                                         parameterid::Fltr2On, parameterid::DstrtOn,
                                                         parameterid::GateOn,  parameterid::PanOn,
                                                         parameterid::DlyOn };

// Indexed by item - 1, in block order.
const char* const showItemTexts[numShowItems] = { "Show Looper", "Show Filter1", "Show Filter2", "Show Distortion",
                                                  "Show Gate",   "Show Pan",     "Show Delay" };

// Euclidean distance against the radius, edges included: port (80,35) and pointer (86,43) are 10
// apart, so they are within snapRadius but not within portRadius.
bool isWithin (juce::Point<int> port, juce::Point<int> pointer, int radius)
{
    const double dx = (double) port.x - (double) pointer.x;
    const double dy = (double) port.y - (double) pointer.y;
    return std::sqrt (dx * dx + dy * dy) <= (double) radius;
}

// The bus that tells flows apart: the engine ignores it for flows into a block.
int effectiveBus (int destination, int bus)
{
    // So a flow into block 2 on bus 1 counts as bus 0, while a flow into the output keeps its bus
    // 1.
    return destination == RoutingCanvas::outputNode ? bus : 0;
}

// Compares a listed flow with a stored one by source, destination and effective bus; the curve
// component plays no part.
bool isSameFlow (const RoutingCanvas::Flow& a, const RoutingState::Flow& b)
{
    return a.source == b.source && a.destination == b.destination
           && effectiveBus (a.destination, a.bus) == effectiveBus (b.destination, b.bus);
}

// Children never take clicks, so every press, drag and move reaches the canvas handlers, which
// hit-test with blockAt and isUnder themselves.
template <typename Component>
void setUpChild (RoutingCanvas& canvas, Component& child)
{
    child.setRepaintsOnMouseActivity (false);
    child.setBufferedToImage (true);
    child.setInterceptsMouseClicks (false, false);
    canvas.addAndMakeVisible (child);
}
} // namespace

//==============================================================================
RoutingCanvas::FlowCmpnt::FlowCmpnt() = default;

// The pull of both control points is the end distance capped at 48: from (80,35) to (110,75) the
// distance is 50, so the pull is 48 and the controls are (128,35) and (62,75); from (80,35) to
// (86,43) the pull is 10.
void RoutingCanvas::FlowCmpnt::setEndpoints (int x1, int y1, int x2, int y2)
{
    if (x1 == startX && y1 == startY && x2 == endX && y2 == endY)
        return;
    startX = x1;
    startY = y1;
    endX = x2;
    endY = y2;

    const double dx = (double) x1 - (double) x2;
    const double dy = (double) y1 - (double) y2;
    const float pull = (float) std::min (48.0, std::sqrt (dx * dx + dy * dy));
    path.clear();
    path.startNewSubPath ((float) x1, (float) y1);
    path.cubicTo ((float) x1 + pull, (float) y1, (float) x2 - pull, (float) y2, (float) x2, (float) y2);

    // The bounds grow by 2 pixels on each side so the 2.5-pixel highlighted stroke is not clipped,
    // and never get a negative size.
    const auto b = path.getBounds();
    setBounds ((int) (b.getX() - 2.0f), (int) (b.getY() - 2.0f), std::max (0, (int) (b.getWidth() + 4.0f)),
               std::max (0, (int) (b.getHeight() + 4.0f)));
    repaint();
}

void RoutingCanvas::FlowCmpnt::setColour (juce::Colour newColour)
{
    if (newColour == colour)
        return;
    colour = newColour;
    repaint();
}

void RoutingCanvas::FlowCmpnt::setHighlighted (bool shouldBeHighlighted)
{
    if (shouldBeHighlighted == highlighted)
        return;
    highlighted = shouldBeHighlighted;
    repaint();
}

bool RoutingCanvas::FlowCmpnt::isUnder (juce::Point<int> pointer) const
{
    // Two short strokes at the pointer against the curve, flattened coarsely.
    const auto p = pointer.toFloat();
    constexpr float tolerance = 5.0f;
    return path.intersectsLine (juce::Line<float> (p.x - 4.0f, p.y - 4.0f, p.x + 4.0f, p.y + 4.0f), tolerance)
           || path.intersectsLine (juce::Line<float> (p.x - 4.0f, p.y - 4.0f, p.x - 4.0f, p.y + 4.0f), tolerance);
}

void RoutingCanvas::FlowCmpnt::paint (juce::Graphics& g)
{
    // The path is held in canvas coordinates; shifting it by minus the component's position draws
    // it inside the component's own bounds.
    auto local = path;
    local.applyTransform (juce::AffineTransform::translation ((float) -getX(), (float) -getY()));
    g.setColour (highlighted ? juce::Colours::white : colour);
    g.strokePath (local, juce::PathStrokeType (highlighted ? 2.5f : 1.5f, juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
}

//==============================================================================
RoutingCanvas::EffectBlockCmpnt::EffectBlockCmpnt() = default;

void RoutingCanvas::EffectBlockCmpnt::setSelected (bool shouldBeSelected)
{
    if (shouldBeSelected == selected)
        return;
    selected = shouldBeSelected;
    repaint();
}

void RoutingCanvas::EffectBlockCmpnt::setOn (bool shouldBeOn)
{
    if (shouldBeOn == on)
        return;
    on = shouldBeOn;
    repaint();
}

void RoutingCanvas::EffectBlockCmpnt::setImages (const juce::Image& onSelected, const juce::Image& offSelected,
                                                 const juce::Image& onUnselected, const juce::Image& offUnselected,
                                                 const juce::Image& label)
{
    imageOnSelected = onSelected;
    imageOffSelected = offSelected;
    imageOnUnselected = onUnselected;
    imageOffUnselected = offUnselected;
    labelImage = label;
    repaint();
}

void RoutingCanvas::EffectBlockCmpnt::paint (juce::Graphics& g)
{
    // One of four state images is chosen by the on and selected flags; any image that is not valid
    // is skipped, and the label goes on top.
    const auto& state = on ? (selected ? imageOnSelected : imageOnUnselected)
                           : (selected ? imageOffSelected : imageOffUnselected);
    if (state.isValid())
        g.drawImageAt (state, 0, 0);
    if (labelImage.isValid())
        g.drawImageAt (labelImage, 0, 0);
}

//==============================================================================
RoutingCanvas::RoutingCanvas()
{
    // Index k is block k, then the input (7) and the output (8); fields follow EffectBlock's
    // order, blockId of block k is k + 1, and these positions are only the starting ones, which
    // rebuild replaces from the routing.
    nodes = {
        { 1, 44, 38, 45, 39, 36, 20, 20, 64, 0, 31, false, false, false },
        { 2, 46, 38, 47, 39, 31, 100, 40, 64, 1, 31, false, false, false },
        { 3, 48, 38, 49, 39, 32, 100, 60, 64, 2, 31, false, false, false },
        { 4, 50, 38, 51, 39, 37, 200, 65, 64, 3, 31, false, false, false },
        { 5, 40, 38, 41, 39, 33, 200, 70, 64, 4, 31, false, false, false },
        { 6, 42, 38, 43, 39, 34, 200, 75, 64, 5, 31, false, false, false },
        { 7, 52, 38, 53, 39, 35, 200, 80, 64, 6, 31, false, false, false },
        { -1, 0, 0, 0, 39, 29, -47, 5, 65, inputNode, 32, true, false, false },
        { -1, 0, 0, 0, 39, 30, 402, 5, 65, outputNode, 42, true, true, false },
    };

    // Only the seven blocks get tiles; the input and output labels are drawn by paint.
    for (int k = 0; k < numBlocks; ++k)
    {
        auto* tile = new EffectBlockCmpnt();
        setUpChild (*this, *tile);
        const auto& node = nodes[(size_t) k];
        tile->setBounds (node.x, node.y, node.width, node.height);
        blockComponents[(size_t) k] = tile;
    }
}

// The Widget base deletes the tiles and the flow curves.
RoutingCanvas::~RoutingCanvas() = default;

void RoutingCanvas::initialise (int width, int height)
{
    Widget::initialise (width, height);
    // The canvas asks for its own 419 by 124 size, whatever size initialise was given.
    setDefaultSize (canvasWidth, canvasHeight);
}

void RoutingCanvas::postInitialise()
{
    // The routing object and SelectedEffect are registered with the undo snapshot before any press
    // can send them.
    undoSnapshot.addObjectParameter (getPrimaryId());
    undoSnapshot.addExposedParameter (parameterid::SelectedEffect);

    auto* getter = getParameterGetter();
    if (getter == nullptr)
        return;
    // A block's tile is selected when this step equals its index plus one.
    selectedEffect = stepOfValue (parameterid::SelectedEffect, getter->getParameterValue (parameterid::SelectedEffect));

    // The clone is replaced only when it differs, so an equal value leaves flows and their
    // components as they are.
    if (const auto* state = dynamic_cast<const RoutingState*> (&getter->getInternalValue (getPrimaryId())))
        if (routing == nullptr || ! routing->isEqual (*state))
            routing.reset (static_cast<RoutingState*> (state->clone()));
    // rebuild runs before the images are set; without a getter the function returns above and the
    // tiles keep no images.
    rebuild();

    auto* images = getImageTable();
    for (int k = 0; k < numBlocks; ++k)
    {
        auto& node = nodes[(size_t) k];
        auto* tile = blockComponents[(size_t) k];
        if (images != nullptr)
            tile->setImages (images->getImage (node.imageOnSelected), images->getImage (node.imageOffSelected),
                             images->getImage (node.imageOnUnselected), images->getImage (node.imageOffUnselected),
                             images->getImage (node.labelImage));
        tile->setSelected (selectedEffect == k + 1);
        // The On state is read from the parameter at this point; later changes arrive through
        // exposedParameterChanged.
        node.on = isStepOn (onParameters[k], getter->getParameterValue (onParameters[k]));
        tile->setOn (node.on);
    }
}

void RoutingCanvas::exposedParameterChanged (int id, float value)
{
    if (id == parameterid::SelectedEffect)
    {
        // A new step rebuilds, which also drops a flow being drawn; the same step changes nothing.
        const int step = stepOfValue (id, value);
        if (step != selectedEffect)
        {
            selectedEffect = step;
            rebuild();
        }
        return;
    }
    // Of the other ids only the seven On parameters matter; they switch the node flag and the
    // tile, nothing else.
    for (int k = 0; k < numBlocks; ++k)
    {
        if (onParameters[k] == id)
        {
            nodes[(size_t) k].on = isStepOn (id, value);
            blockComponents[(size_t) k]->setOn (nodes[(size_t) k].on);
            return;
        }
    }
}

void RoutingCanvas::internalParameterChanged (int id, const InternalParameter& value)
{
    if (id != getPrimaryId())
        return;
    const auto* state = dynamic_cast<const RoutingState*> (&value);
    // A value that is not a routing, or that equals the held clone, rebuilds nothing.
    if (state == nullptr || (routing != nullptr && routing->isEqual (*state)))
        return;
    routing.reset (static_cast<RoutingState*> (state->clone()));
    rebuild();
}

//==============================================================================
void RoutingCanvas::rebuild()
{
    // Any pending flow is dropped first, so a rebuild in mid-drag ends the drawing without adding
    // the flow.
    dropPendingFlow();

    if (routing != nullptr)
    {
        // Positions from programs and partsets may be any value: keep them in
        // the range a user can make, so that the port arithmetic stays small
        // and a block off the left edge is wholly off the canvas.
        for (int k = 0; k < numBlocks; ++k)
        {
            const auto position = routing->getPosition (k);
            auto& node = nodes[(size_t) k];
            // Stored (500, -3) becomes (419, 0), and (-7, 60) becomes (-100, 60), a hidden block.
            node.x = position.x < 0 ? offCanvasX : std::min (position.x, canvasWidth);
            node.y = juce::jlimit (0, canvasHeight, (int) position.y);
        }
    }
    showBlockTiles();

    // Only valid flows are kept; without a routing the list is empty and every listed flow is
    // deleted below.
    std::vector<RoutingState::Flow> stored;
    if (routing != nullptr)
        for (int i = 0; i < routing->getNumFlows(); ++i)
            if (RoutingState::isValidFlow (routing->getFlow (i)))
                stored.push_back (routing->getFlow (i));

    // A surviving flow keeps its component and its own bus value and only has its curve refitted
    // to the current ports.
    for (auto it = flows.begin(); it != flows.end();)
    {
        const bool survives =
            std::any_of (stored.begin(), stored.end(), [&] (const RoutingState::Flow& f) { return isSameFlow (*it, f); });
        if (! survives)
        {
            delete it->component;
            it = flows.erase (it);
            continue;
        }
        setEndpointsOf (*it);
        ++it;
    }

    // Each stored flow is added once: a duplicate finds the first copy already listed and is
    // skipped.
    for (const auto& f : stored)
    {
        if (std::any_of (flows.begin(), flows.end(), [&] (const Flow& listed) { return isSameFlow (listed, f); }))
            continue;
        Flow flow { f.source, f.destination, f.bus, addFlowComponent() };
        setEndpointsOf (flow);
        flows.push_back (flow);
    }
}

void RoutingCanvas::showBlockTiles()
{
    for (int k = 0; k < numBlocks; ++k)
    {
        const auto& node = nodes[(size_t) k];
        auto* tile = blockComponents[(size_t) k];
        // A hidden tile keeps its last bounds and selection mark; only visible tiles are moved and
        // have their selection updated.
        if (node.x < 0)
        {
            tile->setVisible (false);
            continue;
        }
        tile->setBounds (node.x, node.y, node.width, node.height);
        tile->setVisible (true);
        tile->setSelected (selectedEffect == k + 1);
    }
}

RoutingCanvas::FlowCmpnt* RoutingCanvas::addFlowComponent()
{
    // The caller owns the removal: rebuild, removeFlowAt, dropPendingFlow and mouseUp delete the
    // component when its flow goes.
    auto* component = new FlowCmpnt();
    setUpChild (*this, *component);
    return component;
}

void RoutingCanvas::dropPendingFlow()
{
    // The snap state belongs to the pending flow and is reset with it.
    if (pendingFlow != nullptr)
        delete pendingFlow->component;
    pendingFlow.reset();
    snapped = false;
}

void RoutingCanvas::setEndpointsOf (Flow& flow)
{
    const auto from = outputPort (flow.source);
    const auto to = inputPort (flow.destination, flow.bus);
    flow.component->setEndpoints (from.x, from.y, to.x, to.y);
}

//==============================================================================
juce::Point<int> RoutingCanvas::outputPort (int node) const
{
    const auto& n = nodes[(size_t) node];
    // Four pixels in from the right edge: block 0 at (20,20), 64 wide, gives (80,35); the input
    // node at (-47,5), 65 wide, gives (14,19).
    return { n.x + n.width - 4, n.y + (n.endpoint ? 14 : 15) };
}

juce::Point<int> RoutingCanvas::inputPort (int node, int bus) const
{
    const auto& n = nodes[(size_t) node];
    // The output node's bus 0 port sits 14 below its top and bus 1 23 lower: at (402,5) they are
    // (407,19) and (407,42); block 0 at (20,20) gives (24,35).
    if (n.output)
        return { n.x + 5, n.y + 14 + 23 * (bus != 0 ? 1 : 0) };
    return { n.x + 4, n.y + 15 };
}

bool RoutingCanvas::isOnCanvas (int node) const
{
    // Input and output always count as on the canvas; a block only when its x is not negative.
    return nodes[(size_t) node].endpoint || nodes[(size_t) node].x >= 0;
}

bool RoutingCanvas::contains (int node, juce::Point<int> pointer) const
{
    const auto& n = nodes[(size_t) node];
    // Edges count as inside, so a pointer on the right or bottom edge still hits.
    return n.x <= pointer.x && pointer.x <= n.x + n.width && n.y <= pointer.y && pointer.y <= n.y + n.height;
}

// Returns the lowest-index block whose box holds the pointer, so where tiles overlap the lower
// index wins.
int RoutingCanvas::blockAt (juce::Point<int> pointer) const
{
    // Hidden blocks keep positions and ports off the canvas; they are never hit.
    for (int k = 0; k < numNodes; ++k)
        if (! nodes[(size_t) k].endpoint && isOnCanvas (k) && contains (k, pointer))
            return k;
    return -1;
}

bool RoutingCanvas::hasFlow (int node) const
{
    // A flow at either end counts, so a block fed or feeding anything is connected.
    return std::any_of (flows.begin(), flows.end(),
                        [node] (const Flow& f) { return f.source == node || f.destination == node; });
}

int RoutingCanvas::countFlowsInto (int node, int bus) const
{
    // The engine sums every flow into a block, whatever bus it names.
    return (int) std::count_if (flows.begin(), flows.end(), [node, bus] (const Flow& f) {
        // For block 2 a flow on bus 0 and one on bus 1 both count towards (2, 0); a flow into
        // output bus 1 does not count towards (8, 0).
        return f.destination == node && effectiveBus (f.destination, f.bus) == effectiveBus (node, bus);
    });
}

void RoutingCanvas::clearHighlights()
{
    for (auto& flow : flows)
        flow.component->setHighlighted (false);
}

void RoutingCanvas::markUpstream (int node)
{
    // Out-of-range and already cleared nodes end the walk; the node itself is cleared as well as
    // everything feeding it.
    if (node < 0 || node >= numNodes || ! allowed[(size_t) node])
        return;
    allowed[(size_t) node] = false;
    for (size_t i = 0; i < flows.size(); ++i)
        if (flows[i].destination == node)
            markUpstream (flows[i].source);
}

void RoutingCanvas::markDownstream (int node)
{
    // The flag is cleared before descending, so a cycle in a loaded routing
    // ends the walk.
    if (node < 0 || node >= numNodes || ! allowed[(size_t) node])
        return;
    allowed[(size_t) node] = false;
    for (size_t i = 0; i < flows.size(); ++i)
        if (flows[i].source == node)
            markDownstream (flows[i].destination);
}

//==============================================================================
void RoutingCanvas::mouseDown (const juce::MouseEvent& e)
{
    // The canvas shows the current pattern's blocks switched on or off: a
    // press belongs to that pattern as well as to the program, whichever of
    // its parameters it ends up setting.
    EditGesture::takeUndoReference (*this, undoSnapshot, -1);

    // Only the left button goes further; the undo reference above is taken for every press.
    if (! e.mods.isLeftButtonDown())
        return;

    const auto pointer = e.getPosition();
    // The routing holds at most 16 flows: with 16 no new one starts.
    if ((int) flows.size() < RoutingState::maxFlows && (startForwardFlow (pointer) || startBackwardFlow (pointer)))
        return;
    // A left press on no usable port grabs the block under it, if any.
    if (grabbedBlock < 0)
        grabBlock (pointer);
}

bool RoutingCanvas::startForwardFlow (juce::Point<int> pointer)
{
    for (int source = 0; source < numNodes; ++source)
    {
        // The first node in index order whose output port lies within 8 pixels wins; the output
        // node has no output port.
        if (source == outputNode || ! isOnCanvas (source) || ! isWithin (outputPort (source), pointer, portRadius))
            continue;

        startPendingFlow (source, 0, 0, 1, outputPort (source));
        allowed.fill (true);
        // Neither the source nor anything upstream of it: no cycle can form.
        markUpstream (source);

        // A block already fed by four flows takes no more, whatever bus they name.
        for (int k = 0; k < numBlocks; ++k)
            if (countFlowsInto (k, 0) >= maxFlowsPerPort)
                allowed[(size_t) k] = false;
        // Each output bus is full on its own at four flows, using the two flags after the nine
        // node flags.
        for (int bus = 0; bus < 2; ++bus)
            if (countFlowsInto (outputNode, bus) >= maxFlowsPerPort)
                allowed[(size_t) (busFlag + bus)] = false;

        // A second flow from this source to a port it already feeds is refused.
        for (const auto& f : flows)
            if (f.source == source)
                allowed[(size_t) (f.destination == outputNode ? busFlag + (f.bus != 0 ? 1 : 0) : f.destination)] =
                    false;
        clearHighlights();
        return true;
    }
    return false;
}

bool RoutingCanvas::startBackwardFlow (juce::Point<int> pointer)
{
    for (int destination = 0; destination < numNodes; ++destination)
    {
        if (destination == inputNode || ! isOnCanvas (destination))
            continue;
        // Blocks have one input port; the output has one per bus.
        const int numPorts = destination == outputNode ? 2 : 1;
        for (int bus = 0; bus < numPorts; ++bus)
        {
            const auto port = inputPort (destination, bus);
            // A full port neither snaps nor starts a flow, and the next port is tried.
            if (! isWithin (port, pointer, portRadius) || countFlowsInto (destination, bus) >= maxFlowsPerPort)
                continue;

            startPendingFlow (0, destination, bus, 2, port);
            // Only the node flags are reset; dragBackward reads no bus flags.
            std::fill (allowed.begin(), allowed.begin() + numNodes, true);
            // The destination and everything downstream of it: no cycle can form.
            markDownstream (destination);
            // A source already feeding this same port is refused.
            for (const auto& f : flows)
                if (f.destination == destination && effectiveBus (destination, f.bus) == effectiveBus (destination, bus))
                    allowed[(size_t) f.source] = false;
            clearHighlights();
            return true;
        }
    }
    return false;
}

void RoutingCanvas::startPendingFlow (int source, int destination, int bus, int mode, juce::Point<int> port)
{
    dropPendingFlow();
    // Mode 1 drags the destination end, mode 2 the source end.
    dragMode = mode;
    pendingFlow = std::make_unique<Flow> (Flow { source, destination, bus, addFlowComponent() });
    // The curve starts with zero length at the pressed port.
    pendingFlow->component->setEndpoints (port.x, port.y, port.x, port.y);
}

void RoutingCanvas::grabBlock (juce::Point<int> pointer)
{
    const int node = blockAt (pointer);
    if (node < 0)
        return;
    // grabbedBlock is set before selectEffect, so a refused edit, which clears it in
    // mayContinueEdit, leaves no grab.
    grabbedBlock = node;
    grabOffsetX = pointer.x - nodes[(size_t) node].x;
    grabOffsetY = pointer.y - nodes[(size_t) node].y;
    // Taken at the press: only a block with no flows then may be dragged off the canvas.
    unconnected = ! hasFlow (node);
    selectEffect (nodes[(size_t) node].blockId);
}

bool RoutingCanvas::selectEffect (int step)
{
    if (! mayContinueEdit())
        return false;
    // Steps map evenly onto 0 to 1: step 3 sends 3/7, about 0.4286, and step 7 sends 1.0.
    const float value = (float) step / 7.0f;
    if (auto* changer = getParameterChanger())
    {
        changer->beginParameterChangeGesture (parameterid::SelectedEffect);
        EditGesture::sendValue (*this, undoSnapshot, parameterid::SelectedEffect, value);
        changer->endParameterChangeGesture (parameterid::SelectedEffect);
    }
    // The snapshot holds what the press has sent, should the press end early.
    undoSnapshot.setExposedValue (parameterid::SelectedEffect, value);
    return true;
}

bool RoutingCanvas::mayContinueEdit()
{
    if (EditGesture::mayContinue (*this, undoSnapshot))
        return true;
    // What the press only showed (a block moved or taken off, a flow being
    // drawn) goes; the canvas shows the routing the program holds now.
    grabbedBlock = -1;
    // rebuild restores positions from the clone and drops any pending flow.
    removing = false;
    rebuild();
    return false;
}

//==============================================================================
void RoutingCanvas::mouseDrag (const juce::MouseEvent& e)
{
    // Nothing in progress means nothing to refuse, so a plain move asks nothing.
    if ((pendingFlow != nullptr || grabbedBlock >= 0) && ! mayContinueEdit())
        return;
    // A rebuild may have dropped the flow in mid-drag: the flow decides, not the mode.
    const auto pointer = e.getPosition();
    if (pendingFlow != nullptr)
    {
        if (dragMode == 1)
            dragForward (pointer);
        else
            dragBackward (pointer);
        return;
    }
    if (grabbedBlock >= 0)
        moveGrabbedBlock (pointer);
}

void RoutingCanvas::dragForward (juce::Point<int> pointer)
{
    auto& flow = *pendingFlow;
    const auto from = outputPort (flow.source);
    // On a snap the flow takes the port's destination and bus, is drawn plain and ends exactly on
    // the port.
    const auto snapTo = [&] (int destination, int bus) {
        const auto port = inputPort (destination, bus);
        if (! isWithin (port, pointer, snapRadius))
            return false;
        snapped = true;
        flow.component->setColour (juce::Colour (FlowCmpnt::plainColour));
        flow.destination = destination;
        flow.bus = bus;
        flow.component->setEndpoints (from.x, from.y, port.x, port.y);
        return true;
    };

    // Block ports are tried in index order, then output bus 0, then bus 1; the first within 10
    // pixels wins.
    for (int k = 0; k < numBlocks; ++k)
        if (allowed[(size_t) k] && isOnCanvas (k) && snapTo (k, 0))
            return;
    if ((allowed[busFlag] && snapTo (outputNode, 0)) || (allowed[busFlag + 1] && snapTo (outputNode, 1)))
        return;

    // Off every port the loose end follows the pointer and the grey colour marks that releasing
    // here adds nothing.
    snapped = false;
    flow.component->setColour (juce::Colour (FlowCmpnt::looseColour));
    flow.component->setEndpoints (from.x, from.y, pointer.x, pointer.y);
}

void RoutingCanvas::dragBackward (juce::Point<int> pointer)
{
    auto& flow = *pendingFlow;
    const auto to = inputPort (flow.destination, flow.bus);
    // Sources are the blocks and the input node; the output has no output port.
    for (int source = 0; source <= inputNode; ++source)
    {
        if (! allowed[(size_t) source] || ! isOnCanvas (source))
            continue;
        const auto port = outputPort (source);
        if (! isWithin (port, pointer, snapRadius))
            continue;
        snapped = true;
        flow.component->setColour (juce::Colour (FlowCmpnt::plainColour));
        flow.source = source;
        flow.component->setEndpoints (port.x, port.y, to.x, to.y);
        return;
    }

    snapped = false;
    flow.component->setColour (juce::Colour (FlowCmpnt::looseColour));
    flow.component->setEndpoints (pointer.x, pointer.y, to.x, to.y);
}

void RoutingCanvas::moveGrabbedBlock (juce::Point<int> pointer)
{
    auto& node = nodes[(size_t) grabbedBlock];
    auto* tile = blockComponents[(size_t) grabbedBlock];
    // The grab offset keeps the pressed spot of the tile under the pointer.
    node.x = pointer.x - grabOffsetX;
    node.y = pointer.y - grabOffsetY;

    // Removal is judged by the pointer, not the tile: it must be more than 5 pixels outside and
    // the block had no flows at the press.
    const bool outside = pointer.x < -removeMargin || pointer.x > getWidth() + removeMargin
                         || pointer.y < -removeMargin || pointer.y > getHeight() + removeMargin;
    if (outside && unconnected)
    {
        tile->setVisible (false);
        removing = true;
        return;
    }

    removing = false;
    // One pixel of margin left, top and right, two at the bottom: a 64 by 31 tile keeps x in 1 to
    // 354 and y in 1 to 91.
    node.x = std::min (std::max (1, node.x), getWidth() - node.width - 1);
    node.y = std::min (std::max (1, node.y), getHeight() - node.height - 2);
    tile->setVisible (true);
    tile->setTopLeftPosition (node.x, node.y);
    // Only flows touching the moved block are refitted; a block dragged back inside stops being
    // removed.
    for (auto& flow : flows)
        if (flow.source == grabbedBlock || flow.destination == grabbedBlock)
            setEndpointsOf (flow);
}

//==============================================================================
void RoutingCanvas::mouseUp (const juce::MouseEvent& e)
{
    if (! mayContinueEdit())
        return;
    const auto pointer = e.getPosition();
    const int hit = blockAt (pointer);
    bool changed = false;

    // A right click takes off a block without flows and also deletes the first flow under the
    // pointer.
    if (e.mods.isRightButtonDown() && pendingFlow == nullptr)
    {
        if (hit >= 0 && ! hasFlow (hit))
        {
            grabbedBlock = hit;
            blockComponents[(size_t) hit]->setVisible (false);
            removing = true;
        }
        const bool removedFlow = removeFlowAt (pointer);
        changed = removedFlow;
        // The menu runs only when nothing was hit or removed; the handler returns only when the
        // canvas was deleted during the menu.
        if (hit < 0 && grabbedBlock < 0 && ! removedFlow && ! showHiddenBlocksMenu (pointer, changed))
            return;
    }

    // A finished grab always counts as a change, even without movement.
    if (grabbedBlock >= 0)
    {
        if (removing)
        {
            // A removed block is stored at x -100, y 0.
            nodes[(size_t) grabbedBlock].x = offCanvasX;
            nodes[(size_t) grabbedBlock].y = 0;
        }
        removing = false;
        grabbedBlock = -1;
        changed = true;
    }

    if (pendingFlow != nullptr)
    {
        // Only a flow released on a port is added; a loose one is discarded.
        if (snapped)
        {
            flows.push_back (*pendingFlow);
            changed = true;
        }
        else
        {
            delete pendingFlow->component;
        }
        snapped = false;
        pendingFlow.reset();
    }

    if (changed)
        writeBack();
}

// Only the first flow in list order under the pointer is removed.
bool RoutingCanvas::removeFlowAt (juce::Point<int> pointer)
{
    for (auto it = flows.begin(); it != flows.end(); ++it)
    {
        if (it->component->isUnder (pointer))
        {
            delete it->component;
            flows.erase (it);
            return true;
        }
    }
    return false;
}

int RoutingCanvas::runMenu (juce::PopupMenu& menu, juce::Point<int> screenPosition)
{
    // The menu targets a 1 by 1 area at the screen point.
    return menu.showMenu (juce::PopupMenu::Options().withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 }));
}

bool RoutingCanvas::showHiddenBlocksMenu (juce::Point<int> pointer, bool& changed)
{
    juce::PopupMenu menu;
    // Items of blocks on the canvas are disabled; none are ticked.
    for (int item = 1; item <= numShowItems; ++item)
        menu.addItem (item, showItemTexts[item - 1], nodes[(size_t) (item - 1)].x < 0, false);

    // The menu runs a modal loop, in which the editor may be closed.
    const juce::Component::SafePointer<RoutingCanvas> alive (this);
    const int chosen = menuRunner != nullptr ? menuRunner (menu, localPointToGlobal (pointer)) : 0;
    // A deleted canvas is not touched again.
    if (alive == nullptr)
        return false;
    // The menu's loop may have seen a program loaded or a pattern selected.
    if (chosen < 1 || chosen > numShowItems || ! selectEffect (chosen))
        return true;

    const int block = chosen - 1;
    auto& node = nodes[(size_t) block];
    // The pointer becomes the block's top left, clamped as when dragging.
    node.x = std::min (std::max (1, pointer.x), getWidth() - node.width - 1);
    node.y = std::min (std::max (1, pointer.y), getHeight() - node.height - 2);
    changed = true;
    selectedEffect = chosen;
    // The selection mark moves now: the change that comes back equals it and
    // rebuilds nothing.
    showBlockTiles();
    return true;
}

void RoutingCanvas::writeBack()
{
    // The clone receives every position and the whole flow list, replacing its earlier flows.
    if (routing == nullptr || ! mayContinueEdit())
        return;
    for (int k = 0; k < numBlocks; ++k)
        routing->setPosition (k, { nodes[(size_t) k].x, nodes[(size_t) k].y });
    routing->setNumFlows ((int) flows.size());
    for (size_t i = 0; i < flows.size(); ++i)
        routing->setFlow ((int) i, { flows[i].source, flows[i].destination, flows[i].bus });

    // The value is sent, then the snapshot takes it, then the undo step is recorded.
    EditGesture::sendInternalValue (*this, undoSnapshot, getPrimaryId(), *routing);
    undoSnapshot.setObjectValue (getPrimaryId(), *routing);
    EditGesture::recordUndoStep (*this, undoSnapshot, false);
}

//==============================================================================
void RoutingCanvas::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;
    const int node = blockAt (e.getPosition());
    auto* changer = getParameterChanger();
    if (node < 0 || changer == nullptr)
        return;
    // Only the tile is switched here; nodes[node].on changes in exposedParameterChanged.
    const int id = onParameters[node];
    const bool wasOn = nodes[(size_t) node].on;
    changer->beginParameterChangeGesture (id);
    blockComponents[(size_t) node]->setOn (! wasOn);
    changer->setParameterNotifyingHost (id, wasOn ? 0.0f : 1.0f);
    changer->endParameterChangeGesture (id);
}

void RoutingCanvas::mouseMove (const juce::MouseEvent& e)
{
    if (pendingFlow != nullptr)
        return;
    bool found = false;
    for (auto& flow : flows)
    {
        // At most one flow is highlighted: the first in the list under the pointer.
        const bool under = ! found && flow.component->isUnder (e.getPosition());
        found = found || under;
        flow.component->setHighlighted (under);
    }
}

void RoutingCanvas::mouseExit (const juce::MouseEvent&)
{
    clearHighlights();
}

void RoutingCanvas::paint (juce::Graphics& g)
{
    if (auto* images = getImageTable())
    {
        const auto background = images->getImage (backgroundImage);
        if (background.isValid())
            g.drawImageAt (background, 0, 0);
        // Input and output labels are drawn at their node positions, the input's partly off the
        // left edge.
        for (const int node : { inputNode, outputNode })
        {
            const auto label = images->getImage (nodes[(size_t) node].labelImage);
            if (label.isValid())
                g.drawImageAt (label, nodes[(size_t) node].x, nodes[(size_t) node].y);
        }
    }
}
