// Build step: writes a factory partsets document (a "Partsets" element with
// one "Partset" child per partset) from its readable source.
//   velmora_partsetgen <source.txt> <output.xml>
//
// Source lines ("#" starts a comment):
//   partset <name>            starts the next partset
//   version <n>               its "Version" attribute
//   <Key> = <value>           one attribute of its "Parameters", in line order
// Values:
//   0.25, 1, 11/17            a normalised value 0..1; a fraction a/b is
//                             step a of a stepped parameter with b + 1 steps
//   on x...x..x.              on/off step row: x on, . off
//   int 4 1 2 1               integer step row
//   float 0.5 19/24 0.5       value step row, each 0..1
//   routing Input>Loop Loop>Out0 Loop@40,30
//                             flows (Out0 and Out1 are the output buses) and
//                             canvas positions of the placed blocks
// A step row shorter than 32 steps repeats to fill them. Values are written as
// the single-precision float with 9 significant digits, rows and routings in
// the memory-block text form of their binary form (little-endian int32 or
// float per step; routing: x, y of the seven blocks, the flow count, then
// source, destination and bus of each flow).

#include "core/services/MemoryBlockText.h"

#include <juce_core/juce_core.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr int numSteps = 32;
constexpr int numBlocks = 7;
constexpr int inputNode = 7;
constexpr int outputNode = 8;
constexpr int maxFlows = 16;
constexpr int maxInputsPerPort = 4;
// Where a block tile (64 x 31) fits on the routing canvas (419 x 124).
constexpr int canvasMaxX = 419 - 64;
constexpr int canvasMaxY = 124 - 31;

const char* const blockNames[numBlocks] = { "Loop", "Fltr1", "Fltr2", "Dstrt", "Gate", "Pan", "Dly" };

struct SourceError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Strips only spaces, tabs and carriage returns from both ends; a line of nothing but those
// becomes the empty string.
std::string trim (const std::string& s)
{
    const auto first = s.find_first_not_of (" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of (" \t\r");
    return s.substr (first, last - first + 1);
}

// Appending a space to the loop's input flushes the last word. Runs of spaces or tabs produce no
// empty words, so an empty or blank string gives an empty vector.
std::vector<std::string> splitWords (const std::string& s)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : s + " ")
    {
        if (c == ' ' || c == '\t')
        {
            if (! word.empty())
                words.push_back (word);
            word.clear();
        }
        else
        {
            word += c;
        }
    }
    return words;
}

// std::from_chars must consume the whole text, so "0.5x" is rejected. A leading '+' is not
// accepted here.
double parseDecimal (const std::string& text)
{
    double value = 0.0;
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars (text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        throw SourceError ("not a number: \"" + text + "\"");
    return value;
}

int parseInteger (const std::string& text)
{
    int value = 0;
    // std::from_chars does not take a leading '+', so it is skipped. A lone "+" is kept as it is,
    // so that it fails.
    const auto* begin = text.data() + (text.size() > 1 && text[0] == '+' ? 1 : 0);
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars (begin, end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        throw SourceError ("not an integer: \"" + text + "\"");
    return value;
}

// A number or a fraction a/b, as the single-precision value 0..1 it stands for.
float parseNormalised (const std::string& text)
{
    double value = 0.0;
    const auto slash = text.find ('/');
    if (slash == std::string::npos)
    {
        value = parseDecimal (text);
    }
    else
    {
        const int numerator = parseInteger (text.substr (0, slash));
        const int denominator = parseInteger (text.substr (slash + 1));
        if (denominator <= 0)
            throw SourceError ("bad fraction: \"" + text + "\"");
        value = (double) numerator / denominator;
    }
    const auto f = (float) value;
    // The range test runs on the narrowed float and is written negated, so NaN fails it as well as
    // negatives and fractions above one, such as 18/17.
    if (! (f >= 0.0f && f <= 1.0f))
        throw SourceError ("value outside 0..1: \"" + text + "\"");
    return f;
}

// Nine significant digits are enough to reproduce any float exactly. The general format drops
// trailing zeros, so 0.25f prints as "0.25" while 0.1f prints as "0.100000001".
juce::String formatValue (float value)
{
    char buffer[32];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), (double) value, std::chars_format::general, 9);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

// Little-endian words in a block.
juce::MemoryBlock wordsToBlock (const std::vector<std::uint32_t>& words)
{
    // The block is zero-filled with four bytes per word. Byte b of word i takes bits 8b to 8b+7,
    // so the word 1 becomes 01 00 00 00 whatever the host's byte order.
    juce::MemoryBlock block (words.size() * 4, true);
    auto* bytes = static_cast<std::uint8_t*> (block.getData());
    for (size_t i = 0; i < words.size(); ++i)
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + (size_t) b] = (std::uint8_t) (words[i] >> (8 * b));
    return block;
}

// Cells repeat cyclically up to 32 steps. With three cells a b c, step 31 takes cells[31 % 3],
// which is b. More than 32 cells, or none, is an error.
std::vector<std::uint32_t> fillSteps (const std::vector<std::uint32_t>& cells)
{
    if (cells.empty() || cells.size() > (size_t) numSteps)
        throw SourceError ("a step row holds 1 to 32 steps, not " + std::to_string (cells.size()));
    std::vector<std::uint32_t> steps;
    for (int s = 0; s < numSteps; ++s)
        steps.push_back (cells[(size_t) s % cells.size()]);
    return steps;
}

// The words are concatenated, so "x... x..x" and "x...x..x" give the same row: one step per
// character.
juce::String onOffRow (const std::vector<std::string>& words)
{
    std::vector<std::uint32_t> cells;
    for (const auto& word : words)
        for (char c : word)
        {
            if (c != 'x' && c != '.')
                throw SourceError (std::string ("on/off cells are x or ., not ") + c);
            cells.push_back (c == 'x' ? 1u : 0u);
        }
    return memoryBlockToText (wordsToBlock (fillSteps (cells)));
}

juce::String integerRow (const std::vector<std::string>& words)
{
    std::vector<std::uint32_t> cells;
    // A negative integer is stored as its two's-complement bit pattern through the unsigned cast.
    for (const auto& word : words)
        cells.push_back ((std::uint32_t) parseInteger (word));
    return memoryBlockToText (wordsToBlock (fillSteps (cells)));
}

juce::String floatRow (const std::vector<std::string>& words)
{
    std::vector<std::uint32_t> cells;
    for (const auto& word : words)
    {
        const float value = parseNormalised (word);
        std::uint32_t bits = 0;
        // Copies the float's bit pattern into the word unchanged. wordsToBlock then writes it
        // little-endian.
        std::memcpy (&bits, &value, sizeof (bits));
        cells.push_back (bits);
    }
    return memoryBlockToText (wordsToBlock (fillSteps (cells)));
}

// Gives -1 for any name outside blockNames, including "Input", "Out0" and "Out1". Callers test for
// a negative result.
int blockIndex (const std::string& name)
{
    for (int b = 0; b < numBlocks; ++b)
        if (name == blockNames[b])
            return b;
    return -1;
}

juce::String routing (const std::vector<std::string>& words)
{
    struct Flow
    {
        int source, destination, bus;
    };
    // Unplaced blocks sit off the canvas, where a new program keeps them.
    std::array<std::pair<int, int>, numBlocks> positions;
    positions.fill ({ -100, 90 });
    // Index 0, the "Loop" block, gets its own default height, distinct from the other six.
    positions[0] = { -100, 58 };
    std::array<bool, numBlocks> placed {};
    std::vector<Flow> flows;

    for (const auto& word : words)
    {
        // A word containing '@' is treated as a position even if it also contains '>', because
        // that test comes first.
        const auto at = word.find ('@');
        const auto arrow = word.find ('>');
        if (at != std::string::npos)
        {
            const int block = blockIndex (word.substr (0, at));
            // Only a comma after the '@' counts as the x/y separator.
            const auto comma = word.find (',', at);
            if (block < 0 || comma == std::string::npos)
                throw SourceError ("bad block position: \"" + word + "\"");
            const int x = parseInteger (word.substr (at + 1, comma - at - 1));
            const int y = parseInteger (word.substr (comma + 1));
            // With the bounds 0..355 and 0..93, the whole 64 x 31 tile stays inside the canvas.
            if (x < 0 || x > canvasMaxX || y < 0 || y > canvasMaxY)
                throw SourceError ("block outside the canvas: \"" + word + "\"");
            // A later position for the same block replaces an earlier one.
            positions[(size_t) block] = { x, y };
            placed[(size_t) block] = true;
        }
        else if (arrow != std::string::npos)
        {
            const auto from = word.substr (0, arrow);
            const auto to = word.substr (arrow + 1);
            // "Input" is accepted only as a source and Out0/Out1 only as destinations. In the
            // other role each falls to blockIndex, which gives -1 and so an error.
            const int source = from == "Input" ? inputNode : blockIndex (from);
            int destination = blockIndex (to);
            int bus = 0;
            if (to == "Out0" || to == "Out1")
            {
                destination = outputNode;
                bus = to == "Out1" ? 1 : 0;
            }
            // The equality test rejects a block flowing into itself, such as Loop>Loop.
            if (source < 0 || destination < 0 || source == destination)
                throw SourceError ("bad flow: \"" + word + "\"");
            flows.push_back ({ source, destination, bus });
        }
        else
        {
            throw SourceError ("neither a flow nor a block position: \"" + word + "\"");
        }
    }

    // The limits the routing canvas keeps.
    if (flows.size() > (size_t) maxFlows)
        throw SourceError ("more than 16 flows");
    std::map<std::pair<int, int>, int> inputsPerPort;
    std::set<std::tuple<int, int, int>> seen;
    for (const auto& f : flows)
    {
        // Counts are kept per destination and bus. Out0 and Out1 share the output node but are
        // counted apart, so each can take four flows.
        if (++inputsPerPort[{ f.destination, f.bus }] > maxInputsPerPort)
            throw SourceError ("more than 4 flows into one input");
        // A second flow with the same source, destination and bus is rejected, while the same pair
        // on another bus is allowed.
        if (! seen.insert ({ f.source, f.destination, f.bus }).second)
            throw SourceError ("a flow given twice");
        // Only block nodes (below 7) must be placed. The input and output nodes need no position.
        for (int node : { f.source, f.destination })
            if (node < numBlocks && ! placed[(size_t) node])
                throw SourceError (std::string ("block in a flow but not placed: ") + blockNames[node]);
    }

    // Layout: 14 position words, the flow count, then three words per flow. Two flows make 21
    // words, or 84 bytes. The off-canvas -100 is stored in two's complement.
    std::vector<std::uint32_t> words32;
    for (const auto& [x, y] : positions)
    {
        words32.push_back ((std::uint32_t) x);
        words32.push_back ((std::uint32_t) y);
    }
    words32.push_back ((std::uint32_t) flows.size());
    for (const auto& f : flows)
    {
        words32.push_back ((std::uint32_t) f.source);
        words32.push_back ((std::uint32_t) f.destination);
        words32.push_back ((std::uint32_t) f.bus);
    }
    return memoryBlockToText (wordsToBlock (words32));
}

// The first word selects a step row or a routing. Anything else must be a single normalised value.
juce::String attributeValue (const std::string& valueText)
{
    const auto words = splitWords (valueText);
    if (words.empty())
        throw SourceError ("missing value");
    const std::vector<std::string> rest (words.begin() + 1, words.end());
    if (words[0] == "on")
        return onOffRow (rest);
    if (words[0] == "int")
        return integerRow (rest);
    if (words[0] == "float")
        return floatRow (rest);
    if (words[0] == "routing")
        return routing (rest);
    // A plain value takes one word only, so "0.5 0.6" is rejected.
    if (words.size() != 1)
        throw SourceError ("one value expected: \"" + valueText + "\"");
    return formatValue (parseNormalised (words[0]));
}

// Accepts only non-empty keys made of ASCII letters and digits.
bool isKey (const std::string& key)
{
    if (key.empty())
        return false;
    for (char c : key)
        if (! ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Reads the source line by line. partset points at the current Partset element, and parameters
// stays null until that partset's version line. keys resets with each partset, so repeats are only
// checked within one partset.
std::unique_ptr<juce::XmlElement> readSource (const juce::File& source)
{
    auto document = std::make_unique<juce::XmlElement> ("Partsets");
    juce::XmlElement* partset = nullptr;
    juce::XmlElement* parameters = nullptr;
    std::set<std::string> keys;

    // Runs before each new partset and once after the last line, so every partset must have had a
    // version line by the time it closes.
    const auto finishPartset = [&] {
        if (partset != nullptr && ! partset->hasAttribute ("Version"))
            throw SourceError ("partset without version: " + partset->getStringAttribute ("Name").toStdString());
    };

    juce::StringArray lines;
    source.readLines (lines);
    for (int i = 0; i < lines.size(); ++i)
    {
        try
        {
            auto line = lines[i].toStdString();
            // A '#' anywhere ends the line, even inside a value. What is left is then trimmed.
            line = trim (line.substr (0, line.find ('#')));
            if (line.empty())
                continue;

            const auto words = splitWords (line);
            // words cannot be empty here, because the trimmed line is not. "partsetX" does not
            // match and falls through to key parsing.
            if (words[0] == "partset")
            {
                finishPartset();
                // The name is everything after the first seven characters, trimmed, so it may
                // contain spaces.
                const auto name = trim (line.substr (7));
                if (name.empty())
                    throw SourceError ("partset without name");
                partset = document->createNewChildElement ("Partset");
                partset->setAttribute ("Name", juce::String::fromUTF8 (name.c_str()));
                // Resetting parameters makes a key line that comes before this partset's version
                // an error.
                parameters = nullptr;
                keys.clear();
            }
            else if (words[0] == "version")
            {
                // The version must follow a partset, appear only once, and be exactly one word.
                if (partset == nullptr || words.size() != 2 || partset->hasAttribute ("Version"))
                    throw SourceError ("version belongs once to a partset");
                partset->setAttribute ("Version", parseInteger (words[1]));
                partset->setAttribute ("Application", "Velmora");
                parameters = partset->createNewChildElement ("Parameters");
            }
            else
            {
                // The key is the text before the first '=' and the value is everything after it.
                const auto equals = line.find ('=');
                if (equals == std::string::npos)
                    throw SourceError ("expected <Key> = <value>");
                const auto key = trim (line.substr (0, equals));
                if (parameters == nullptr)
                    throw SourceError ("a value before its partset's version");
                if (! isKey (key) || ! keys.insert (key).second)
                    throw SourceError ("bad or repeated key: \"" + key + "\"");
                parameters->setAttribute (juce::String (key), attributeValue (line.substr (equals + 1)));
            }
        }
        catch (const SourceError& e)
        {
            // Catches only SourceError and rethrows it prefixed with the source path and the line
            // number counted from 1. The caller therefore sees where the source went wrong.
            throw SourceError (source.getFullPathName().toStdString() + ":" + std::to_string (i + 1) + ": "
                               + e.what());
        }
    }
    // Checks the last partset, which no following partset line has closed.
    finishPartset();
    // A source holding only comments or blank lines is an error.
    if (document->getNumChildElements() == 0)
        throw SourceError (source.getFullPathName().toStdString() + ": no partsets");
    return document;
}
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 means wrong usage; 1 means a read, parse or write failure; 0 means success.
    if (argc != 3)
    {
        std::cerr << "usage: velmora_partsetgen <source.txt> <output.xml>\n";
        return 2;
    }
    // Relative paths are resolved against the current working directory.
    const juce::File source (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    if (! source.existsAsFile())
    {
        std::cerr << "velmora_partsetgen: cannot read " << source.getFullPathName() << "\n";
        return 1;
    }
    try
    {
        const auto document = readSource (source);
        // Creating the parent directory lets the output go into a build directory that does not
        // exist yet. The file is written only after the whole source has parsed, so a bad source
        // leaves any existing output untouched.
        output.getParentDirectory().createDirectory();
        // The document is written without an XML header line.
        if (! output.replaceWithText (document->toString (juce::XmlElement::TextFormat().withoutHeader())))
        {
            std::cerr << "velmora_partsetgen: cannot write " << output.getFullPathName() << "\n";
            return 1;
        }
    }
    catch (const SourceError& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
