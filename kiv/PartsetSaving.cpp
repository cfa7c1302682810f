/*
 * Partset saving: a validator checks a name, then a closed callback builds the XML through the
 * library. writePartsetFile checks, parses and rewrites that XML, then replaces the file. Every
 * failure throws std::runtime_error with one message, and checks run before the disk is written,
 * so an old file is kept.
 */
#include "kiv/PartsetSaving.h"

#include "core/services/FileReplacement.h"
#include "core/services/FileSystem.h"
#include "core/services/XmlText.h"
#include "kiv/AlertBoxes.h"
#include "kiv/PresetLibraryAccess.h"

#include <stdexcept>

namespace
{
constexpr int questionIcon = 1;
constexpr int warningIcon = 2;
// Passed to JUCE's XML writer as its line wrap length.
constexpr int lineWrapLength = 60;

[[noreturn]] void fail()
{
    throw std::runtime_error (partsetsaving::writeFailedMessage);
}
} // namespace

namespace partsetsaving
{
// An empty folder gives a default File, which exists nowhere.
juce::File partsetFile (const juce::String& folder, const juce::String& name)
{
    if (folder.isEmpty())
        return {};
    return filesystem::fileFromPath (folder).getChildFile (name + ".xml");
}

void writePartsetFile (const juce::String& folder, const juce::String& name, const juce::String& text)
{
    // No data folder: nothing to write into (never the file system's root).
    if (folder.isEmpty() || ! filesystem::isValidFileName (name))
        fail();
    const juce::File directory = filesystem::fileFromPath (folder);
    // Creating a folder that already exists succeeds, so an existing folder passes.
    if (! directory.createDirectory().wasOk())
        fail();
    const juce::File target = partsetFile (folder, name);
    // The file must lie directly in the folder; a name that resolves anywhere else fails.
    if (target.getParentDirectory() != directory)
        fail();

    // Text that is not a document fails here, before the file is opened.
    const auto document = parseXmlText (text);
    if (document == nullptr)
        fail();
    juce::MemoryOutputStream content;
    // The parsed document is written again as one line with no XML declaration, in UTF-8.
    auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    format.customEncoding = "UTF-8";
    format.lineWrapLength = lineWrapLength;
    document->writeTo (content, format);

    if (! filesystem::replaceFileContent (target, content.getData(), content.getDataSize()))
        fail();
}
} // namespace partsetsaving

//==============================================================================
class PartsetNameValidator::Callback : public PopupAlertDialogCallback
{
public:
    explicit Callback (ValidatorConfirmation* confirmationToUse) : confirmation (confirmationToUse) {}

    void alertClosed (int result) override
    {
        // Only result 1 confirms; any other result leaves the name unconfirmed.
        if (result == 1)
            confirmation->confirm();
    }

private:
    ValidatorConfirmation* confirmation;
};

PartsetNameValidator::PartsetNameValidator (const juce::String& folderToUse) : folder (folderToUse) {}

void PartsetNameValidator::validate (const juce::String& name, ValidatorConfirmation* confirmation)
{
    // Null when the confirmation object is not a component; the alert then has no dialog attached.
    auto* dialog = dynamic_cast<juce::Component*> (confirmation);
    // The checks run in order: empty, then invalid letters, then an existing file. The first
    // failing check shows its alert and nothing is confirmed.
    if (name.isEmpty())
    {
        showMessageAlert (warningIcon, partsetsaving::emptyNameMessage, nullptr, nullptr);
        return;
    }
    if (! filesystem::isValidFileName (name))
    {
        showMessageAlert (warningIcon, partsetsaving::invalidNameMessage, nullptr, nullptr);
        return;
    }
    if (partsetsaving::partsetFile (folder, name).exists())
    {
        // The result is dropped when the dialog is gone by then.
        showYesNoAlert (questionIcon, partsetsaving::replaceQuestion, new Callback (confirmation), dialog);
        return;
    }
    // A new valid name is confirmed at once, without asking.
    confirmation->confirm();
}

//==============================================================================
PartsetNameDialogClosedCallback::PartsetNameDialogClosedCallback (GenericNameDialog* dialogToRead,
                                                                  const juce::String& folderToUse,
                                                                  const PartsetDescriptor& descriptorToUse,
                                                                  std::shared_ptr<PresetLibraryAccess> library)
    : dialog (dialogToRead), folder (folderToUse), descriptor (descriptorToUse), presetLibrary (std::move (library))
{
}

void PartsetNameDialogClosedCallback::modalDialogClosed (bool ok)
{
    // Cancel, or no dialog to read the name from, writes nothing.
    if (! ok || dialog == nullptr)
        return;
    const juce::String name = dialog->getName();
    // Without a library the text is empty.
    const juce::String text = presetLibrary != nullptr ? presetLibrary->createPartsetXml (descriptor, name)
                                                       : juce::String();
    // A failed write throws out of this callback; nothing here catches it.
    partsetsaving::writePartsetFile (folder, name, text);
}
