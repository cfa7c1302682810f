#pragma once

// The routing graph on its 419 x 124 screen: the seven effect blocks as
// movable tiles, the audio input at the left edge, the output with its two
// buses at the right edge, and one curve ("flow") per connection. The mouse
// draws flows (forward from an output port, backward from an input port),
// moves blocks, removes flows and unconnected blocks, brings hidden blocks
// back from the "Show ..." menu, selects a block and switches it on or off.
// Each finished edit is written back as one routing value and one undo step;
// a program loaded or another pattern selected while the button is down ends
// the edit unfinished. Message thread only.

#include "core/model/UndoStepCreator.h"
#include "core/model/UsesParameters.h"
#include "kiv/Widget.h"
#include "kiv/WidgetMixins.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class RoutingState;

class RoutingCanvas : public Widget, public UsesParameters, public CanUndo
{
public:
    static constexpr int canvasWidth = 419, canvasHeight = 124;
    static constexpr int numBlocks = 7, numNodes = 9, inputNode = 7, outputNode = 8;

    // One node of the graph (note the field order: width, node index, height).
    struct EffectBlock
    {
        int blockId;                // step of SelectedEffect that selects the block; -1 for input and output
        int imageOnSelected, imageOffSelected, imageOnUnselected, imageOffUnselected;
        int labelImage;
        int x, y;
        int width;
        int nodeIndex;
        int height;
        bool endpoint;              // input or output: never moved, never hit as a block
        bool output;
        bool on;
    };

    // One curve, from its source's output port to its destination's input port.
    class FlowCmpnt : public juce::Component
    {
    public:
        static constexpr juce::uint32 plainColour = 0xffd3d3d3, looseColour = 0xff808080;

        FlowCmpnt();
        // Recomputes the curve and the bounds only when an end moved.
        void setEndpoints (int x1, int y1, int x2, int y2);
        void setColour (juce::Colour newColour);
        void setHighlighted (bool shouldBeHighlighted);
        // Whether the curve passes under the pointer (canvas coordinates).
        bool isUnder (juce::Point<int> pointer) const;
        void paint (juce::Graphics& g) override;

        juce::Point<int> getStart() const { return { startX, startY }; }
        juce::Point<int> getEnd() const { return { endX, endY }; }
        juce::Colour getColour() const { return colour; }
        bool isHighlighted() const { return highlighted; }
        const juce::Path& getPath() const { return path; }

    private:
        int startX = 0, startY = 0, endX = 0, endY = 0;
        juce::Colour colour { plainColour };
        bool highlighted = false;
        juce::Path path;
    };

    // The tile of an effect block: a state image and the block's label.
    class EffectBlockCmpnt : public juce::Component
    {
    public:
        EffectBlockCmpnt();
        void setSelected (bool shouldBeSelected);
        void setOn (bool shouldBeOn);
        void setImages (const juce::Image& onSelected, const juce::Image& offSelected, const juce::Image& onUnselected,
                        const juce::Image& offUnselected, const juce::Image& label);
        bool isSelected() const { return selected; }
        bool isOn() const { return on; }
        void paint (juce::Graphics& g) override;

    private:
        bool selected = false;
        bool on = false;
        juce::Image imageOnSelected, imageOffSelected, imageOnUnselected, imageOffUnselected, labelImage;
    };

    struct Flow
    {
        int source = 0;
        int destination = 0;
        int bus = 0;
        FlowCmpnt* component = nullptr;
    };

    // Shows the "Show ..." menu at a screen position and returns the chosen
    // item, 0 for none. The menu may run a modal loop.
    using MenuRunner = std::function<int (juce::PopupMenu& menu, juce::Point<int> screenPosition)>;

    RoutingCanvas();
    ~RoutingCanvas() override;

    void initialise (int width, int height) override;
    void postInitialise() override;
    void exposedParameterChanged (int id, float value) override;
    void internalParameterChanged (int id, const InternalParameter& value) override;

    // Brings nodes, tiles and flows in line with the routing clone; drops a
    // pending flow.
    void rebuild();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Clears the allowed flag of the node and of every node upstream of it.
    void markUpstream (int node);

    void setMenuRunner (MenuRunner runner) { menuRunner = std::move (runner); }
    // The menu as the canvas shows it.
    static int runMenu (juce::PopupMenu& menu, juce::Point<int> screenPosition);

    const std::vector<EffectBlock>& getNodes() const { return nodes; }
    const std::vector<Flow>& getFlows() const { return flows; }
    const Flow* getPendingFlow() const { return pendingFlow.get(); }
    bool isSnapped() const { return snapped; }
    EffectBlockCmpnt* getBlockComponent (int block) const { return blockComponents[(size_t) block]; }
    int getSelectedEffect() const { return selectedEffect; }
    const RoutingState* getRouting() const { return routing.get(); }

    // Ports in canvas coordinates.
    juce::Point<int> outputPort (int node) const;
    juce::Point<int> inputPort (int node, int bus) const;

private:
    // Allowed flags: nodes 0-8, then output bus 0 and bus 1.
    static constexpr int busFlag = numNodes;

    bool isOnCanvas (int node) const;
    bool contains (int node, juce::Point<int> pointer) const;
    int blockAt (juce::Point<int> pointer) const;
    bool hasFlow (int node) const;
    int countFlowsInto (int node, int bus) const;
    void clearHighlights();
    void setEndpointsOf (Flow& flow);
    FlowCmpnt* addFlowComponent();
    void dropPendingFlow();
    void showBlockTiles();

    bool startForwardFlow (juce::Point<int> pointer);
    bool startBackwardFlow (juce::Point<int> pointer);
    void startPendingFlow (int source, int destination, int bus, int mode, juce::Point<int> port);
    void markDownstream (int node);
    void grabBlock (juce::Point<int> pointer);
    void dragForward (juce::Point<int> pointer);
    void dragBackward (juce::Point<int> pointer);
    void moveGrabbedBlock (juce::Point<int> pointer);
    bool removeFlowAt (juce::Point<int> pointer);
    // False when the canvas was deleted while the menu was open.
    bool showHiddenBlocksMenu (juce::Point<int> pointer, bool& changed);
    // SelectedEffect set as one host gesture; false when the press has ended.
    bool selectEffect (int step);
    // Asked before each change a press, drag or release makes. Once a program
    // was loaded or another pattern selected since the press, the press ends:
    // what it sent stays (its selection, one undo step; none after a load),
    // the rest of it changes nothing, and the canvas shows the routing held now.
    bool mayContinueEdit();
    void writeBack();

    std::vector<EffectBlock> nodes;
    std::vector<Flow> flows;
    int grabbedBlock = -1;
    int grabOffsetX = 0, grabOffsetY = 0;
    std::unique_ptr<Flow> pendingFlow;
    bool snapped = false;
    int selectedEffect = 1;
    std::unique_ptr<RoutingState> routing;
    std::array<EffectBlockCmpnt*, numBlocks> blockComponents {};
    std::array<bool, numNodes + 2> allowed {};
    int dragMode = 0;
    bool unconnected = false;
    bool removing = false;
    UndoStepCreator undoSnapshot;
    MenuRunner menuRunner { &RoutingCanvas::runMenu };

    JUCE_DECLARE_NON_COPYABLE (RoutingCanvas)
};
