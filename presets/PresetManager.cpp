/*
 * Keeps the current program as a document: it writes the parameter values and sections into a
 * Program element and applies such elements back through the sections and the ParameterChanger.
 * Loading runs through resolveLocator, then loadProgramText (parse, acceptProgramXml,
 * loadProgramXml), which reads the sections, applies the parameters and takes the program's MIDI
 * list. The saved and compare texts let toggleCompare swap between the edited program and its
 * saved version. The MIDI links feed a cache of programs that fillCache reads without holding the
 * lock. A links generation counter, bumped on each refresh, keeps a fill that started before a
 * change from installing what it read.
 */
#include "presets/PresetManager.h"

#include "core/model/InternalParameter.h"
#include "core/model/ParameterManager.h"
#include "core/model/ProgramParameters.h"
#include "core/model/SectionRegistry.h"
#include "core/model/ServiceInterfaces.h"
#include "core/model/UndoHistory.h"
#include "core/services/AppSettings.h"
#include "core/services/DirtyState.h"
#include "core/services/DocumentNumbers.h"
#include "core/services/MemoryBlockText.h"
#include "core/services/XmlText.h"
#include "presets/ApplicationName.h"
#include "presets/LibraryFile.h"
#include "presets/PresetLocator.h"
#include "presets/ProgramDocument.h"
#include "processor/PresetUpgrade.h"

namespace
{
// Written as the "Application" of every document made here; isApplicationName decides what is
// accepted when reading.
constexpr const char* productName = "Velmora";
constexpr const char* programTag = "Program";
constexpr const char* parametersTag = "Parameters";
constexpr const char* midiListTag = "MIDIProgramChangeList";
constexpr const char* linksTag = "Links";
constexpr const char* linkTag = "Link";
constexpr int midiListVersion = 1;

// Child names are matched ignoring case when documents are read.
const juce::XmlElement* findChild (const juce::XmlElement& parent, const juce::String& name)
{
    // Text elements are skipped, and the first matching child wins when several share a name.
    for (auto* child : parent.getChildIterator())
        if (! child->isTextElement() && child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

// The value of an exposed parameter in "Parameters": its own attribute, else
// its alternative name's; nothing when neither holds a number.
bool readParameterValue (const juce::XmlElement& parameters, const juce::String& name, float& value)
{
    // Rejects an empty name, such as a parameter with no alternative name, before looking it up.
    if (name.isEmpty() || ! parameters.hasAttribute (name))
        return false;
    double number = 0.0;
    // Leaves value untouched on failure, so the caller can try the alternative name and then the
    // default.
    if (! documentnumber::parseDouble (parameters.getStringAttribute (name), number))
        return false;
    value = (float) number;
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> writeMidiProgramChangeList (const MidiProgramLinks& links)
{
    auto list = std::make_unique<juce::XmlElement> (midiListTag);
    list->setAttribute ("Application", productName);
    setVersionAttribute (*list, midiListVersion);
    auto* linksElement = list->createNewChildElement (linksTag);
    // Empty links are written too, so the n-th "Link" element stays slot n when
    // parseMidiProgramList reads the list back.
    for (const auto& link : links)
    {
        auto* element = linksElement->createNewChildElement (linkTag);
        element->setAttribute ("Name", link.name);
        element->setAttribute ("Url", link.url);
    }
    return list;
}

// The partsets member dereferences the pointers, so they must be non-null when the manager is
// constructed.
PresetManager::PresetManager (juce::PropertySet* settingsToUse, DirtyState* dirty, ParameterManager* parameters,
                              ParameterChanger* changer, UndoHistory* undo, filesystem::FileSystem* files,
                              DefaultDocument* defaults, SectionRegistry* sections, int version)
    : settings (settingsToUse), dirtyState (dirty), parameterManager (parameters), parameterChanger (changer),
      undoHistory (undo), fileSystem (files), defaultDocument (defaults), sectionRegistry (sections),
      attributes (AppSettings::getAuthor (settingsToUse)), formatVersion (version),
      partsets (*parameters, *sections, *changer, *undo, *files)
{
}

PresetManager::~PresetManager() = default;

void PresetManager::setAlertCallback (AlertCallback callback)
{
    const juce::ScopedLock sl (lock);
    alertCallback = std::move (callback);
}

void PresetManager::alert (const juce::String& message) const
{
    // Runs on the caller's thread and, from loadProgramText, while the lock is held.
    if (alertCallback)
        alertCallback (message);
}

//==============================================================================
// Texts

juce::String PresetManager::getSavedProgramText() const
{
    const juce::ScopedLock sl (lock);
    return savedText;
}

void PresetManager::setSavedProgramText (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    savedText = text;
}

juce::String PresetManager::getCompareText() const
{
    const juce::ScopedLock sl (lock);
    return compareText;
}

void PresetManager::setCompareText (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    compareText = text;
}

void PresetManager::clearCompareText() { setCompareText ({}); }

juce::String PresetManager::getHostBankText() const
{
    const juce::ScopedLock sl (lock);
    return hostBankText;
}

void PresetManager::setHostBankText (const juce::String& text)
{
    const juce::ScopedLock sl (lock);
    hostBankText = text;
}

juce::String PresetManager::getMidiListText() const
{
    const juce::ScopedLock sl (lock);
    return midiListText;
}

juce::String PresetManager::resolveLocator (const juce::String& locator) const
{
    // Copies the host bank under the lock; the resolution itself runs without it, with a fresh
    // Documents.
    const presetlocator::Sources sources { *fileSystem, *defaultDocument, getHostBankText() };
    return presetlocator::resolveLocator (locator, sources);
}

//==============================================================================
// Writing

std::unique_ptr<juce::XmlElement> PresetManager::createProgramXml (bool includeMidiList) const
{
    const juce::ScopedLock sl (lock);

    auto program = std::make_unique<juce::XmlElement> (programTag);
    setVersionAttribute (*program, formatVersion);
    program->setAttribute ("Application", productName);
    program->setAttribute ("Name", attributes.getName());
    program->setAttribute ("Author", attributes.getAuthor());
    program->setAttribute ("Notes", attributes.getNotes());
    program->setAttribute ("Tags", attributes.getTags());

    // The values as the sections see them: each pattern with its own rows
    // and header, whatever another thread selects meanwhile.
    const auto values = sectionRegistry->copyParameters (*parameterManager);
    auto* parameters = program->createNewChildElement (parametersTag);
    // Exposed parameters take ids 0 to numExposed - 1 and internal ones follow them, the same
    // layout readProgramParameters reads.
    const int numExposed = values.getNumExposed();
    for (int id = 0; id < numExposed; ++id)
        parameters->setAttribute (parameterManager->getName (id), documentnumber::format (values.getValue (id)));
    for (int id = numExposed; id < numExposed + values.getNumInternal(); ++id)
    {
        juce::MemoryBlock block;
        // A missing internal value writes the text of an empty block.
        if (const auto* value = values.getInternalValue (id))
            value->serialise (block);
        parameters->setAttribute (parameterManager->getName (id), memoryBlockToText (block));
    }

    // Sections come after "Parameters", so the children are ordered parameters, sections, then any
    // list.
    sectionRegistry->writeAll (program.get());

    if (includeMidiList)
    {
        // The list is added only when some link has a url; with all 128 links empty the program
        // carries no list.
        const bool anyLink = std::any_of (links.begin(), links.end(),
                                          [] (const MidiProgramLink& link) { return link.url.isNotEmpty(); });
        if (anyLink)
            program->addChildElement (writeMidiProgramChangeList (links).release());
    }
    return program;
}

juce::String PresetManager::getProgramText (bool includeMidiList) const
{
    const auto program = createProgramXml (includeMidiList);
    return program == nullptr ? juce::String() : toOneLineText (*program);
}

//==============================================================================
// Loading

bool PresetManager::acceptProgramXml (juce::XmlElement& program)
{
    // Product first, then version. With formatVersion 3, version 4 is refused, version 2 is
    // upgraded in place, and 3 passes unchanged.
    if (! isApplicationName (program.getStringAttribute ("Application")))
    {
        alert (notForThisProductMessage);
        return false;
    }
    const int version = getVersionAttribute (program);
    if (version > formatVersion)
    {
        alert (newerVersionMessage);
        return false;
    }
    if (version < formatVersion && ! upgradePresetXml (program))
    {
        alert (upgradeFailedMessage);
        return false;
    }
    return true;
}

bool PresetManager::loadProgramXml (const juce::XmlElement& program, const juce::String& locator, bool readMidiList)
{
    const juce::ScopedLock sl (lock);

    // Returns false without an alert; loadProgramText reports it as not a program.
    if (! program.getTagName().equalsIgnoreCase (programTag))
        return false;

    // The program as it stands: loading it again would change nothing.
    const auto current = createProgramXml (true);
    // Compares against the current program with its list, ignoring attribute order; a match
    // returns true without touching the attributes, the dirty state or the listeners.
    if (current != nullptr && current->isEquivalentTo (&program, true))
        return true;

    const auto* parameters = findChild (program, parametersTag);
    // Checked before any attribute changes, so a rejected document leaves the current program as
    // it was.
    if (parameters == nullptr)
        return false;

    attributes.setLocator (locator);
    attributes.setName (program.getStringAttribute ("Name"));
    attributes.setAuthor (program.getStringAttribute ("Author"));
    attributes.setNotes (program.getStringAttribute ("Notes"));
    attributes.setTags (program.getStringAttribute ("Tags"));

    // Values are read first, the sections next, and the values applied last, matching
    // applyParameters' need to run after the sections were read.
    const auto values = readProgramParameters (*parameters);
    sectionRegistry->readAll (&program);
    applyParameters (values);

    const auto* list = findChild (program, midiListTag);
    // Replaced even when readMidiList is false, so getMidiListText always reflects the program
    // last applied, while the links change only when asked.
    midiListText = list != nullptr ? toOneLineText (*list) : juce::String();
    if (readMidiList && midiListText.isNotEmpty())
        parseMidiProgramList();

    sendChangeMessage();
    dirtyState->setClean();
    return true;
}

ProgramParameters PresetManager::readProgramParameters (const juce::XmlElement& parameters) const
{
    const int numExposed = parameterManager->getNumParameters();
    const int numInternal = parameterManager->getNumInternalParameters();
    ProgramParameters values (numExposed, numInternal);
    for (int id = 0; id < numExposed; ++id)
    {
        float value = 0.0f;
        // Order of lookup: the parameter's name, then its alternative name, then its default.
        if (! readParameterValue (parameters, parameterManager->getName (id), value)
            && ! readParameterValue (parameters, parameterManager->getAltName (id), value))
            value = parameterManager->getDefaultValue (id);
        values.setValue (id, value);
    }
    for (int id = numExposed; id < numExposed + numInternal; ++id)
        values.setInternalValue (id, readInternalParameter (id, parameters));
    return values;
}

ProgramParameters PresetManager::defaultParameters() const
{
    const int numExposed = parameterManager->getNumParameters();
    const int numInternal = parameterManager->getNumInternalParameters();
    ProgramParameters values (numExposed, numInternal);
    for (int id = 0; id < numExposed; ++id)
        values.setValue (id, parameterManager->getDefaultValue (id));
    // Each default is cloned, so the program's values never share the parameter manager's default
    // object.
    for (int id = numExposed; id < numExposed + numInternal; ++id)
        values.setInternalValue (id, std::shared_ptr<const InternalParameter> (parameterManager->getInternalDefault (id).clone()));
    return values;
}

void PresetManager::applyParameters (const ProgramParameters& values)
{
    // Through the sections, which keep what the values stand for (the
    // patterns put them into the pattern the program names).
    sectionRegistry->handOverParameters (values, Section::HandOver::load, [this, &values] {
        const int numExposed = values.getNumExposed();
        const int numInternal = values.getNumInternal();
        // Ordinary parameters first, meta parameters after them; exposed
        // before internal ones in each pass.
        for (const int meta : { 0, 1 })
        {
            for (int id = 0; id < numExposed; ++id)
                if ((parameterManager->isMetaParameter (id) != 0) == (meta != 0))
                    parameterChanger->setParameterValue (id, 0, values.getValue (id));
            for (int id = numExposed; id < numExposed + numInternal; ++id)
                if ((parameterManager->isMetaParameter (id) != 0) == (meta != 0))
                    if (const auto* value = values.getInternalValue (id))
                        parameterChanger->setInternalParameterValue (id, *value);
        }
    });
}

std::shared_ptr<const InternalParameter> PresetManager::readInternalParameter (int id,
                                                                              const juce::XmlElement& parameters) const
{
    const auto name = parameterManager->getName (id);
    if (name.isNotEmpty() && parameters.hasAttribute (name))
    {
        // A damaged text leaves the block empty: the object reads its zero value.
        juce::MemoryBlock block;
        memoryBlockFromText (parameters.getStringAttribute (name), block);
        // A block the parameter manager cannot turn into a value falls back to a clone of the
        // default.
        if (auto value = parameterManager->createInternalFromBlock (id, block))
            return value;
    }
    return std::shared_ptr<const InternalParameter> (parameterManager->getInternalDefault (id).clone());
}

bool PresetManager::loadProgramText (const juce::String& text, const juce::String& locator, bool rememberAsSaved,
                                     bool clearCompare, bool readMidiList)
{
    const juce::ScopedLock sl (lock);

    // Text that is not XML fails silently: no alert is raised for it.
    auto program = parseXmlText (text);
    if (program == nullptr)
        return false;
    if (! acceptProgramXml (*program))
        return false;
    if (! loadProgramXml (*program, locator, readMidiList))
    {
        alert (notAProgramMessage);
        return false;
    }
    if (clearCompare)
        compareText = {};
    // Stores the text regenerated from the applied state, without the list, so that toggleCompare
    // can compare it with getProgramText (false).
    if (rememberAsSaved)
        savedText = getProgramText (false);
    return true;
}

bool PresetManager::loadPresetByLocator (const juce::String& locator, bool readMidiList)
{
    // The current locator with no edits is already loaded.
    if (locator == attributes.getLocator() && ! dirtyState->isDirty())
        return true;

    const auto text = resolveLocator (locator);
    if (text.isEmpty())
        return false;

    const bool result = loadProgramText (text, locator, true, true, readMidiList);
    // Clean even when the load was refused, as the header promises for any locator that names a
    // text.
    dirtyState->setClean();
    return result;
}

void PresetManager::resetToDefaults()
{
    const juce::ScopedLock sl (lock);

    // Made clean before the sections and parameters change, and again once the change message has
    // been sent.
    dirtyState->setClean();
    attributes.resetToNew (AppSettings::getAuthor (settings));
    sectionRegistry->resetAll();
    applyParameters (defaultParameters());

    savedText = getProgramText (false);
    compareText = {};
    midiListText = {};
    // With the list text emptied, this clears all links and refreshes the cache.
    parseMidiProgramList();

    sendChangeMessage();
    dirtyState->setClean();
}

void PresetManager::toggleCompare()
{
    const juce::ScopedLock sl (lock);

    const auto current = getProgramText (false);
    // While the saved version is shown, a change from outside the editor (a
    // pattern note, automation, a mapped controller) also makes the program
    // dirty, but records no undo step as an edit in the editor does: the
    // parked edits stay parked and come back now.
    const bool editedWhileCompared = compareText.isNotEmpty() && undoHistory->canUndo();
    // Edited and nothing parked, or edited again while the saved version is shown: the current
    // text is parked and the saved version loaded. The saved version is loaded with clearCompare
    // false, so the text just parked survives.
    if (dirtyState->isDirty() && (compareText.isEmpty() || editedWhileCompared))
    {
        compareText = current;
        loadProgramText (savedText, attributes.getLocator(), true, false, false);
        dirtyState->setClean();
        // The undo history is told that the compare now shows the saved version.
        undoHistory->moveForCompare (0);
        return;
    }
    // Nothing parked, or the parked text is what is shown and nothing changed since: there is
    // nothing to switch back to.
    if (compareText.isEmpty() || (current == compareText && ! dirtyState->isDirty()))
        return;

    // rememberAsSaved is false so that the saved text stays the saved version; the program is then
    // marked dirty, since the parked edits are unsaved.
    loadProgramText (compareText, attributes.getLocator(), false, true, false);
    compareText = {};
    dirtyState->setDirty();
    undoHistory->moveForCompare (1);
}

//==============================================================================
// MIDI program-change list

void PresetManager::setMidiProgramLinks (const MidiProgramLinks& newLinks)
{
    const juce::ScopedLock sl (lock);
    links = newLinks;
    refreshMidiProgramCache();
}

void PresetManager::setMidiProgramCacheFiller (std::function<void()> requestFill)
{
    const juce::ScopedLock sl (lock);
    requestCacheFill = std::move (requestFill);
}

void PresetManager::refreshMidiProgramCache()
{
    const juce::ScopedLock sl (lock);

    // Any fill that read the links before this bump will not install what it read.
    ++linksGeneration;
    const bool anyLink = std::any_of (links.begin(), links.end(), [] (const auto& link) { return link.url.isNotEmpty(); });
    hasLinks.store (anyLink);
    if (! anyLink)
    {
        // Without links the cache is emptied at once and marked as filled for this generation, so
        // selectMidiProgram starts no fill.
        for (auto& cached : cachedPrograms)
            cached.reset();
        cachedSources.fill ({});
        cacheGeneration = linksGeneration;
        return;
    }
    // Without a filler the fill runs here, holding the re-entrant lock that fillCache takes again.
    if (requestCacheFill)
        requestCacheFill();
    else
        fillMidiProgramCache();
}

bool PresetManager::CachedSource::isStale() const
{
    // A file that is gone leaves the copy as it was: there is nothing newer.
    if (file == juce::File())
        return false;
    if (libraryfile::getSaveCount (file) != saveCount)
        return true;
    const auto now = FileStamp::of (file);
    // The stamp is compared only while the file exists, so a deleted file is never stale.
    return now.exists && now != stamp;
}

int PresetManager::fillMidiProgramCache (const std::function<bool()>& shouldStop)
{
    return fillCache (shouldStop, -1);
}

int PresetManager::refreshMidiProgram (int n)
{
    if (n < 0 || n >= numMidiPrograms)
        return 0;
    // Only slot n is checked and read again; every other slot is kept.
    return fillCache ({}, n);
}

void PresetManager::librarySaved (const juce::File& file)
{
    const juce::ScopedLock sl (lock);
    // Only a file that some cached program was read from causes a refill.
    const bool cached = std::any_of (cachedSources.begin(), cachedSources.end(),
                                     [&file] (const CachedSource& source) { return source.file == file; });
    if (! cached)
        return;
    if (requestCacheFill)
        requestCacheFill();
    else
        fillMidiProgramCache();
}

int PresetManager::fillCache (const std::function<bool()>& shouldStop, int onlyProgram)
{
    // The links as they are now, and which cached programs stay: those whose
    // name matches their link, unless their file changed (below).
    MidiProgramLinks wanted;
    // Per slot: whether the staleness check applies to it, whether its cached program stays, and
    // whether it is read again because its file changed.
    std::array<bool, numMidiPrograms> considered {}, keep {}, changed {};
    std::array<CachedSource, numMidiPrograms> sources;
    std::uint64_t generation = 0;
    juce::String bank;
    {
        const juce::ScopedLock sl (lock);
        wanted = links;
        generation = linksGeneration;
        bank = hostBankText;
        sources = cachedSources;
        // A fill keeps what matches its link by name; a check before a
        // program change keeps what it has unless its file changed.
        for (size_t n = 0; n < wanted.size(); ++n)
        {
            // A single-program refresh keeps every slot and checks only slot n; a full fill checks
            // all slots and keeps those with a url, a cached program and a matching name.
            considered[n] = onlyProgram < 0 || (int) n == onlyProgram;
            keep[n] = onlyProgram >= 0
                      || (wanted[n].url.isNotEmpty() && cachedPrograms[n] != nullptr
                          && cachedPrograms[n]->getStringAttribute ("Name") == wanted[n].name);
        }
    }

    // Looked at without the lock: a program whose file was saved here or
    // changed on disk since it was read is read again.
    for (size_t n = 0; n < wanted.size(); ++n)
    {
        if (considered[n] && keep[n] && wanted[n].url.isNotEmpty() && sources[n].isStale())
        {
            keep[n] = false;
            changed[n] = true;
        }
    }

    // Read without the lock, each file once. The source is noted before the
    // file is read: a change during the read shows at the next look.
    presetlocator::Documents documents;
    const presetlocator::Sources locatorSources { *fileSystem, *defaultDocument, bank };
    std::array<std::unique_ptr<juce::XmlElement>, numMidiPrograms> read;
    for (size_t n = 0; n < wanted.size(); ++n)
    {
        if (keep[n])
            continue;
        // Every slot read again loses its old source; a slot with an empty url stays empty and
        // installs a null program.
        sources[n] = {};
        if (wanted[n].url.isEmpty())
            continue;
        // Stopping returns before the install step, so nothing read in this pass is kept.
        if (shouldStop && shouldStop())
            return documents.getNumFilesRead();
        auto& source = sources[n];
        source.file = presetlocator::fileOf (wanted[n].url, *fileSystem);
        if (source.file != juce::File())
        {
            // Noted before the read, so a save or change during the read makes the source stale at
            // the next check.
            source.saveCount = libraryfile::getSaveCount (source.file);
            source.stamp = FileStamp::of (source.file);
        }
        // A text that is empty or not XML, or a program refused by acceptProgramXml, leaves the
        // slot null. Any alert for a refusal comes on this thread, without the lock.
        read[n] = parseXmlText (presetlocator::resolveLocator (wanted[n].url, locatorSources, documents));
        if (read[n] != nullptr && ! acceptProgramXml (*read[n]))
            read[n].reset();
    }

    // Installed unless the links changed meanwhile (their refresh asked for a fill of its own).
    const juce::ScopedLock sl (lock);
    // The links changed while reading: everything read is dropped, since the refresh that changed
    // them asked for its own fill.
    if (generation == linksGeneration)
    {
        for (size_t n = 0; n < wanted.size(); ++n)
        {
            if (keep[n])
                continue;
            // A changed file that can no longer be used (damaged, emptied, a
            // folder now, refused) leaves the last good copy, as a deleted
            // one does; it is read again once it changes again.
            if (changed[n] && read[n] == nullptr && cachedPrograms[n] != nullptr)
            {
                cachedSources[n] = sources[n];
                continue;
            }
            cachedPrograms[n] = std::move (read[n]);
            cachedSources[n] = sources[n];
        }
        // Only a full fill marks the cache as filled for this generation; a single-program refresh
        // does not.
        if (onlyProgram < 0)
            cacheGeneration = generation;
    }
    return documents.getNumFilesRead();
}

bool PresetManager::parseMidiProgramList()
{
    const juce::ScopedLock sl (lock);

    if (midiListText.isEmpty())
    {
        // An empty list clears every link and then the cache.
        links.fill ({});
        refreshMidiProgramCache();
        return false;
    }

    const auto list = parseXmlText (midiListText);
    // An unusable list returns false silently and leaves the links as they were.
    if (list == nullptr || ! isApplicationName (list->getStringAttribute ("Application")))
        return false;
    const auto* linksElement = findChild (*list, linksTag);
    if (linksElement == nullptr)
        return false;

    size_t n = 0;
    for (auto* child : linksElement->getChildIterator())
    {
        // At most 128 links are read and any further ones are ignored; text elements are skipped
        // without taking a slot.
        if (n == links.size())
            break;
        if (child->isTextElement())
            continue;
        // Slots past the last "Link" element keep their old links.
        links[n++] = { child->getStringAttribute ("Name"), child->getStringAttribute ("Url") };
    }
    refreshMidiProgramCache();
    return true;
}

bool PresetManager::selectMidiProgram (int n)
{
    const juce::ScopedLock sl (lock);

    if (n < 0 || n >= numMidiPrograms)
        return false;
    // Links changed since the last fill (a restore after the loader filled
    // the cache): their programs are read now.
    if (cacheGeneration != linksGeneration)
        fillMidiProgramCache();
    if (cachedPrograms[(size_t) n] == nullptr)
        return false;

    compareText = {};
    // The cache is only read: a later change to this link loads it again.
    const bool result = loadProgramXml (*cachedPrograms[(size_t) n], links[(size_t) n].url, false);
    dirtyState->setClean();
    // The applied program becomes the saved version, so a later compare returns to it.
    savedText = getProgramText (false);
    return result;
}

//==============================================================================
// Partsets

juce::String PresetManager::createPartsetXml (const PartsetDescriptor& descriptor, const juce::String& name) const
{
    // Only creating a partset takes the lock; applying, resolving and loading one run without it.
    const juce::ScopedLock sl (lock);
    return partsets.createPartsetXml (descriptor, name);
}

bool PresetManager::applyPartsetXml (const juce::XmlElement& element, const PartsetDescriptor& descriptor)
{
    return partsets.applyPartsetXml (element, descriptor);
}

juce::String PresetManager::resolvePartsetLocator (const juce::String& locator, const juce::String& factoryText) const
{
    return partsets.resolvePartsetLocator (locator, factoryText);
}

bool PresetManager::loadPartsetByLocator (const PartsetDescriptor& descriptor, const juce::String& locator,
                                          const juce::String& factoryText)
{
    return partsets.loadPartsetByLocator (descriptor, locator, factoryText);
}
