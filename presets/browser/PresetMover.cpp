/*
 * Carries out one drop of presets on a user folder. run walks the description lines in pairs from
 * index 1 (a locator, then "copy" or "move"), and moveOne handles one preset. For a user preset or
 * fxp, moveOne uses its file. For a bank program, a factory preset or a bank chunk, it first
 * writes the program's text to a private temporary folder. When moveOne needs an alert, it hands
 * the mover to the alert's callback through `self`, and that callback calls run again when the
 * alert closes. The destructor deletes the temporary folder.
 */
#include "presets/browser/PresetMover.h"

#include "core/services/FileReplacement.h"
#include "core/services/FileSystem.h"
#include "core/services/XmlText.h"
#include "presets/LibraryFile.h"
#include "presets/PresetLoader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace
{
// Programs without a file of their own: their text is written to a file first.
bool isProgramWithoutFile (const juce::String& locator)
{
    // These locators name programs inside a bank, the factory set or a chunk, so they have no file
    // to rename or copy.
    return filesystem::isUserBankLocator (locator) || filesystem::isUserFxbLocator (locator)
           || filesystem::isFactoryPresetLocator (locator) || filesystem::isBankChunkLocator (locator);
}

// Copies the file's bytes in place of the target; a target that was there
// stays whole when the copy fails.
bool copyReplacing (const juce::File& source, const juce::File& target)
{
    // The whole file is read into memory before any byte of the target is touched.
    juce::MemoryBlock content;
    if (! libraryfile::readWholeFile (source, content))
        return false;
    return filesystem::replaceFileContent (target, content.getData(), content.getSize());
}

// Moves the file in place of the target: a rename where the two share a file
// system, else a copy and then the source deleted.
bool moveReplacing (const juce::File& source, const juce::File& target)
{
    // On POSIX, rename replaces an existing target file in one step.
    if (std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;
    // Only a cross-device failure falls back to copying; any other rename error fails the move.
    if (errno != EXDEV)
        return false;
    // The source is deleted only after the copy has succeeded.
    return copyReplacing (source, target) && source.deleteFile();
}

juce::File makePrivateTemporaryFolder()
{
    const juce::File varTmp ("/var/tmp");
    const auto base = varTmp.isDirectory() ? varTmp : juce::File ("/tmp");
    // mkdtemp replaces the trailing six X characters and creates the folder readable only by the
    // current user.
    auto pattern = base.getChildFile ("velmora-drop-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    // An empty juce::File signals failure; callers compare against juce::File().
    return juce::File (juce::String (pattern));
}
} // namespace

PresetMover::PresetMover (juce::Component* parentForAlerts, const juce::StringArray& descriptionLines,
                          const juce::String& target, bool copyEverything, filesystem::FileSystem* files,
                          FoundPresetsList* list, PresetLoader* loader)
    : alertParent (parentForAlerts),
      lines (descriptionLines),
      targetFolder (target),
      copyAll (copyEverything),
      fileSystem (files),
      foundPresets (list),
      presetLoader (loader)
{
}

PresetMover::~PresetMover()
{
    // Skipped when no bank program ever needed the folder.
    if (temporaryFolder != juce::File() && temporaryFolder.isDirectory())
        temporaryFolder.deleteRecursively();
}

juce::String PresetMover::safeFileNameForProgram (const juce::String& programName)
{
    // Example: "../evil" becomes ".._evil", then the loop strips both dots to "_evil". A name of
    // "..." ends up empty and becomes "untitled preset".
    auto name = programName.replaceCharacter ('/', '_').replaceCharacter ('\\', '_').trim();
    while (name.startsWithChar ('.') || name.startsWithChar (' '))
        name = name.substring (1);
    if (name.isEmpty())
        name = "untitled preset";
    return filesystem::withXmlExtension (name);
}

juce::File PresetMover::writeTemporaryProgram (const juce::String& text)
{
    // The folder is created lazily. After a failed attempt it stays unset, so the next bank
    // program tries again.
    if (temporaryFolder == juce::File())
        temporaryFolder = makePrivateTemporaryFolder();
    if (temporaryFolder == juce::File())
        return {};

    const auto program = parseXmlText (text);
    // Text that does not parse gives an empty name, which becomes "untitled preset". Two programs
    // with the same name share one temporary file, and the second overwrites the first.
    const auto name = program != nullptr ? program->getStringAttribute ("Name") : juce::String();
    const juce::File file (temporaryFolder.getFullPathName() + "/" + safeFileNameForProgram (name));
    if (! filesystem::replaceFileText (file, text))
        return {};
    return file;
}

void PresetMover::run (std::unique_ptr<PresetMover> mover)
{
    while (mover != nullptr && mover->next < mover->lines.size())
    {
        // Returning here destroys the mover, and with it the temporary folder.
        if (! mover->isBrowserAlive())
            return;
        auto& m = *mover;
        m.current = m.lines[m.next];
        if (m.current.isEmpty())
        {
            m.next += 2;
            continue;
        }
        // StringArray gives an empty string for an index past the end, so a locator without a flag
        // line is moved unless copyAll is set.
        m.move = ! m.copyAll && m.lines[m.next + 1] != "copy";
        // next advances before moveOne. A resumed run therefore continues with the following
        // preset, while the overwrite callback reuses current and move for the same one.
        m.next += 2;
        // On false, the mover now belongs to an alert callback and must not be touched here.
        if (! m.moveOne (false, mover))
            return;
    }
}

bool PresetMover::moveOne (bool overwriteConfirmed, std::unique_ptr<PresetMover>& self)
{
    const juce::String verb = move ? "moved." : "copied.";
    const auto notOpened = "The preset could not be opened, so it could not be " + verb;

    juce::File source;
    if (isProgramWithoutFile (current))
    {
        const auto text = presetLoader != nullptr ? presetLoader->getPresetText (current) : juce::String();
        if (text.isEmpty())
        {
            showMessage (notOpened, self);
            return false;
        }
        source = writeTemporaryProgram (text);
    }
    else if (fileSystem != nullptr
             && (filesystem::isUserPresetLocator (current) || filesystem::isUserFxpLocator (current)))
    {
        // A refused locator or a missing data folder gives no path: no file.
        const auto path = fileSystem->resolveLocatorPath (current);
        if (path.isNotEmpty())
            source = filesystem::fileFromPath (path);
    }
    // This covers a failed temporary write, a refused or unresolved locator, and a locator of any
    // other kind.
    if (source == juce::File())
    {
        showMessage (notOpened, self);
        return false;
    }

    // Example: a source named "Pad" with no extension gives "Pad.xml".
    const auto extension = source.getFileExtension().isEmpty() ? juce::String (".xml") : source.getFileExtension();
    const auto fileName = source.getFileNameWithoutExtension() + extension;
    const auto couldNot = "The preset " + fileName + " could not be " + verb;

    const auto folderPath = fileSystem != nullptr ? fileSystem->resolveLocatorPath (targetFolder) : juce::String();
    // The target folder must still resolve and exist when this preset's turn comes, since earlier
    // alerts may have taken time.
    if (! source.existsAsFile() || fileSystem == nullptr || ! fileSystem->isFolder (folderPath))
    {
        showMessage (couldNot, self);
        return false;
    }
    const juce::File destination (filesystem::fileFromPath (folderPath).getFullPathName() + "/" + fileName);

    // Dropped where it already is (a selection from several folders dropped
    // on one of them): nothing to do, and replacing it would delete it.
    if (destination.exists() && filesystem::realPathOf (destination) == filesystem::realPathOf (source))
        return true;

    // The question's callback calls moveOne again with overwriteConfirmed true.
    if (destination.exists() && ! overwriteConfirmed)
    {
        askOverwrite (fileName, self);
        return false;
    }

    // A folder of that name is never replaced.
    const bool done = ! destination.isDirectory()
                      && (move ? moveReplacing (source, destination) : copyReplacing (source, destination));
    if (! done)
    {
        showMessage (couldNot, self);
        return false;
    }
    // Only a move takes the preset out of the found-presets list, because its old locator no
    // longer exists; a copy leaves the original in place.
    if (move && foundPresets != nullptr)
        foundPresets->removeLocator (current);
    return true;
}

void PresetMover::showMessage (const juce::String& message, std::unique_ptr<PresetMover>& self)
{
    auto* parent = alertParent.getComponent();
    // std::move empties the caller's pointer, which is why moveOne returns false and run stops
    // after this.
    showMessageAlert (2, message, new PresetMoverCallback (std::move (self)), parent);
}

void PresetMover::askOverwrite (const juce::String& fileName, std::unique_ptr<PresetMover>& self)
{
    auto* parent = alertParent.getComponent();
    showYesNoAlert (1, "The preset " + fileName + " already exists. Do you want to replace it?",
                    new PresetMoverOverwriteCallback (std::move (self)), parent);
}

void PresetMoverCallback::alertClosed (int)
{
    // Any answer resumes; the message has no choice to make.
    if (mover != nullptr && mover->isBrowserAlive())
        PresetMover::run (std::move (mover));
}

void PresetMoverOverwriteCallback::alertClosed (int result)
{
    if (mover == nullptr || ! mover->isBrowserAlive())
        return;
    // "Yes": the same preset again, replacing; when that shows an alert of
    // its own, that alert's callback takes the mover over and resumes.
    if (result == 1 && ! mover->moveOne (true, mover))
        return;
    // Reached after any answer other than 1, or after the replacing pass finished without an
    // alert.
    PresetMover::run (std::move (mover));
}
