#include "core/services/FileReplacement.h"

#include "support/SaveTargets.h"

#include <gtest/gtest.h>

using testsupport::SaveTarget;

TEST (FileReplacement, ReplacesWhatCanBeReplacedAndKeepsTheOldContentOtherwise)
{
    for (const auto kind : testsupport::allSaveTargetKinds)
    {
        SCOPED_TRACE (testsupport::describe (kind));
        const SaveTarget place (kind, ".xml");
        bool saved = false;
        {
            const auto condition = place.during();
            saved = filesystem::replaceFileText (place.target(), "<Program Name=\"Lift\"/>");
        }
        EXPECT_EQ (saved, place.saves());
        EXPECT_EQ (place.content().loadFileAsString(), juce::String (place.saves() ? "<Program Name=\"Lift\"/>" : SaveTarget::oldContent));
        EXPECT_TRUE (place.keptItsShape());
        EXPECT_EQ (place.strayFiles(), 0);
    }
}

TEST (FileReplacement, KeepsPermissions)
{
    const SaveTarget place (testsupport::SaveTargetKind::plainFile, ".xml");
    ASSERT_EQ (::chmod (place.target().getFullPathName().toRawUTF8(), 0640), 0);
    ASSERT_TRUE (filesystem::replaceFileText (place.target(), "new"));
    struct stat info;
    ASSERT_EQ (::stat (place.target().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0640u);
}
