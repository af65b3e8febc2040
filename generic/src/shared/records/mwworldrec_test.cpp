// Tests of the world-wide records: the WorldInfo defaults and what a clear
// keeps, the copies of NavigationInfo and Background, and the fog leaf.
#include "mwattr_fake.h"
#include "mwworldrec.h"
#include "qealloc.h"
#include "vrml.h"

#include <gtest/gtest.h>

namespace {

// The Background tests use w for the URL hash their entries go into and for the world a Background
// is added to. gtest builds the fixture object anew for each test, so those entries do not carry
// over from one test to the next.
struct WorldRecords : ::testing::Test {
    FakeAttrWorld w;
};

TEST_F(WorldRecords, WorldInfoDefaults) {
    QeDazuWorldInfo *info = qeGFnewQeDazuWorldInfo();
    ASSERT_NE(info, nullptr);
    // The record is made dirty first, so the checks below prove that the defaults also clear: the
    // text must go back to null and 7 back to -1, not just the flags and the sound values be set.
    info->tzDranel = qeStrdup("dazu://server");
    info->armLength = 7;
    ASSERT_EQ(qeGFdefaultQeDazuWorldInfo(info), 0);
    EXPECT_EQ(info->base.node.vrmlType, qeGEvrmlDazu_WorldInfo);
    EXPECT_EQ(info->infoWord, 0);
    EXPECT_EQ(info->armLength, -1);
    EXPECT_EQ(info->tzDranel, nullptr);
    EXPECT_EQ(info->tzDranelWLS, nullptr);
    EXPECT_EQ(info->collisionSound, 1);
    EXPECT_EQ(info->collisionDisplay, 1);
    EXPECT_EQ(info->turnButtonAvailable, 1);
    EXPECT_EQ(info->floatButtonAvailable, 1);
    EXPECT_EQ(info->homeButtonAvailable, 1);
    EXPECT_EQ(info->soundDeviceRate, 22050);
    EXPECT_EQ(info->soundDeviceBits, 8);
    EXPECT_EQ(qeGFdeleteQeDazuWorldInfo(info), 0);
}

TEST_F(WorldRecords, AWorldInfoClearKeepsTheAvatarRoomAndDropsTheServers) {
    QeDazuWorldInfo *info = qeGFnewQeDazuWorldInfo();
    info->avatarRoom = 12;
    info->tzDranel = qeStrdup("dazu://server");
    info->tzDranelWLS = qeStrdup("dazu://wls");
    // 44100 must end as 0 and not as 22050: a clear resets the sound fields to zero, and only
    // qeGFdefaultQeDazuWorldInfo brings the defaults.
    info->soundDeviceRate = 44100;
    EXPECT_EQ(qeGFclearQeDazuWorldInfo(info), 0);
    EXPECT_EQ(info->avatarRoom, 12);
    EXPECT_EQ(info->tzDranel, nullptr);
    EXPECT_EQ(info->tzDranelWLS, nullptr);
    EXPECT_EQ(info->soundDeviceRate, 0);
    // The record is already cleared here; the delete has to cope with that, as the two locations
    // are null by now.
    EXPECT_EQ(qeGFdeleteQeDazuWorldInfo(info), 0);
}

// The leak check proves that the copy let go of what dst held.
TEST_F(WorldRecords, AWorldInfoCopyFreesTheServersItReplacesAndOwnsItsOwn) {
    QeDazuWorldInfo *src = qeGFnewQeDazuWorldInfo();
    QeDazuWorldInfo *dst = qeGFnewQeDazuWorldInfo();
    src->tzDranel = qeStrdup("dazu://new");
    src->soundDeviceBits = 16;
    dst->tzDranel = qeStrdup("dazu://old");
    dst->tzDranelWLS = qeStrdup("dazu://old-wls");
    ASSERT_EQ(qeGFcopyQeDazuWorldInfo(dst, src), 0);
    EXPECT_STREQ(dst->tzDranel, "dazu://new");
    EXPECT_NE(dst->tzDranel, src->tzDranel);
    EXPECT_EQ(dst->tzDranelWLS, nullptr);
    EXPECT_EQ(dst->soundDeviceBits, 16);

    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFcopyQeDazuWorldInfo(dst, src), -1);
    qeFailAllocationAfter(0);
    EXPECT_EQ(dst->tzDranel, nullptr);
    qeGFdeleteQeDazuWorldInfo(dst);
    qeGFdeleteQeDazuWorldInfo(src);
}

TEST_F(WorldRecords, ANavigationInfoCopyKeepsArraysTheSourceLacks) {
    QeNavigationInfo *src = qeGFnewQeNavigationInfo();
    QeNavigationInfo *dst = qeGFnewQeNavigationInfo();
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->navWord0, -1);
    // src has no avatarSize while dst holds three values. The copy must leave those three alone
    // and still bring over the type list and the speed, so dst ends as a mix of both records.
    FakeMF<QeMFFloat> size{0.25f, 1.6f, 0.75f};
    ASSERT_EQ(qeGFcopyMFFloat(&dst->avatarSize, &size.mf), 0);
    qeGFaddMFString(&src->type, qeStrdup("WALK"));
    src->speed = 2.0f;
    ASSERT_EQ(qeGFcopyQeNavigationInfo(dst, src), 0);
    ASSERT_EQ(dst->avatarSize.count, 3);
    EXPECT_EQ(dst->avatarSize.values[1], 1.6f);
    ASSERT_EQ(dst->type.count, 1);
    EXPECT_STREQ(dst->type.values[0], "WALK");
    // The text itself must be a second copy, not just the array, because both records are deleted
    // below.
    EXPECT_NE(dst->type.values[0], src->type.values[0]);
    EXPECT_EQ(dst->speed, 2.0f);
    qeGFdeleteQeNavigationInfo(dst);
    qeGFdeleteQeNavigationInfo(src);
}

TEST_F(WorldRecords, ABackgroundCopyCopiesTheUrlListsAndZeroesTheSecondWord) {
    QeBackground *src = qeGFnewQeBackground();
    ASSERT_NE(src, nullptr);
    // The order of this array is the order of names and of copied below; index i must mean the
    // same side in all three.
    MFUrlHash *lists[] = {&src->rightUrl, &src->leftUrl, &src->topUrl,
                          &src->bottomUrl, &src->backUrl, &src->frontUrl};
    const char *names[] = {"r.jpg", "l.jpg", "t.jpg", "b.jpg", "k.jpg", "f.jpg"};
    for (int i = 0; i < 6; ++i) {
        QeUrlHash *entry = qeNewUrlHashEntry(w.world.urlHash, names[i], nullptr, 7,
                                             w.world.ownUrlHash);
        ASSERT_EQ(qeGFaddMFUrlHash(lists[i], entry), 0);
    }
    FakeMF<QeMFFloat> angles{0.5f};
    ASSERT_EQ(qeGFcopyMFFloat(&src->skyAngle, &angles.mf), 0);
    // Four different words, 1 to 4, show what happens to each of them: the copy must hold 1, 0, 3,
    // 4.
    for (int i = 0; i < 4; ++i)
        src->bgWord[i] = i + 1;
    QeBackground *copy = qeGFnewCopyQeBackground(src);
    ASSERT_NE(copy, nullptr);
    const MFUrlHash *copied[] = {&copy->rightUrl, &copy->leftUrl, &copy->topUrl,
                                 &copy->bottomUrl, &copy->backUrl, &copy->frontUrl};
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(copied[i]->count, 1) << names[i];
        // The list is copied but the entries are not: both lists point to the same QeUrlHash, each
        // through an array of its own.
        EXPECT_EQ(copied[i]->entries[0], lists[i]->entries[0]);
        EXPECT_NE(copied[i]->entries, lists[i]->entries);
    }
    ASSERT_EQ(copy->skyAngle.count, 1);
    EXPECT_NE(copy->skyAngle.values, src->skyAngle.values);
    EXPECT_EQ(copy->bgWord[0], 1);
    EXPECT_EQ(copy->bgWord[1], 0);
    EXPECT_EQ(copy->bgWord[2], 3);
    EXPECT_EQ(copy->bgWord[3], 4);
    // The copy goes first, while src is still used below, so the delete must leave src's lists and
    // arrays intact.
    qeGFdeleteQeBackground(copy);
    ASSERT_EQ(qeGFaddBackgroundToWorld(&w.world, src), 0);
    EXPECT_EQ(qeGFremoveBackgroundFromWorld(src), 0);
    // The first removal ended src's tie to the world, so the second finds a record of no world and
    // must give -1.
    EXPECT_EQ(qeGFremoveBackgroundFromWorld(src), -1);
    qeGFdeleteQeBackground(src);
}

// The copy stops at the list it cannot copy: what came before is copied, the
// rest stays empty, and deleting the half-copied record leaks nothing.
TEST_F(WorldRecords, ABackgroundCopyThatFailsKeepsWhatItCopied) {
    QeBackground *src = qeGFnewQeBackground();
    ASSERT_NE(src, nullptr);
    FakeMF<QeMFFloat> angles{0.5f, 1.0f};
    ASSERT_EQ(qeGFcopyMFFloat(&src->skyAngle, &angles.mf), 0);
    // The first and the last of the six lists get an entry. When the right list fails, the copy
    // must stop there, so the front list stays empty too.
    for (MFUrlHash *list : {&src->rightUrl, &src->frontUrl}) {
        QeUrlHash *entry = qeNewUrlHashEntry(w.world.urlHash, list == &src->rightUrl ? "r.png"
                                                                                      : "f.png",
                                             nullptr, 7, w.world.ownUrlHash);
        ASSERT_EQ(qeGFaddMFUrlHash(list, entry), 0);
    }
    QeBackground *dst = qeGFnewQeBackground();
    ASSERT_NE(dst, nullptr);
    qeFailAllocationAfter(2); // the sky angles copy, the right list does not
    EXPECT_NE(qeGFcopyQeBackground(dst, src), 0);
    qeFailAllocationAfter(0);
    ASSERT_EQ(dst->skyAngle.count, 2);
    EXPECT_EQ(dst->skyAngle.values[1], 1.0f);
    EXPECT_EQ(dst->rightUrl.count, 0);
    EXPECT_EQ(dst->frontUrl.count, 0);
    EXPECT_EQ(qeGFdeleteQeBackground(dst), 0);
    EXPECT_EQ(qeGFdeleteQeBackground(src), 0);
}

// A shallow copy borrows the fog type: deleting copy and source frees it
// once (the sanitizer sees a second free), and a deep copy into the shallow
// one makes it an owner again.
TEST_F(WorldRecords, AShallowFogCopyBorrowsItsType) {
    QeFog *fog = qeGFnewQeFog();
    fog->fogType = qeStrdup("LINEAR");
    QeFog *shallow = qeGFnewQeFog();
    shallow->fogType = qeStrdup("EXPONENTIAL"); // its own, freed by the shallow copy
    ASSERT_EQ(qeGFshallowCopyQeFog(shallow, fog), 0);
    EXPECT_EQ(shallow->fogType, fog->fogType);
    // owner is a borrower first. The deep copy must not free the text it borrowed from fog, and
    // must end the borrowing so that owner's delete frees the new text.
    QeFog *owner = qeGFnewQeFog();
    ASSERT_EQ(qeGFshallowCopyQeFog(owner, fog), 0);
    ASSERT_EQ(qeGFcopyQeFog(owner, fog), 0);
    EXPECT_NE(owner->fogType, fog->fogType);
    // fog goes last, as its text is the one shallow borrows; deleting shallow must leave that text
    // alone.
    qeDeleteLeaf(shallow);
    qeDeleteLeaf(owner);
    qeDeleteLeaf(fog);
}

TEST_F(WorldRecords, ANewFogIsWhiteWithoutTypeAndGoesThroughTheLeafDelete) {
    QeFog *fog = qeGFnewQeFog();
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->type, QE_LEAF_FOG);
    EXPECT_EQ(fog->color.r, 1.0f);
    EXPECT_EQ(fog->color.g, 1.0f);
    EXPECT_EQ(fog->color.b, 1.0f);
    EXPECT_EQ(fog->fogType, nullptr);
    EXPECT_EQ(fog->visibilityRange, 1000.0f);

    fog->fogType = qeStrdup("EXPONENTIAL");
    QeFog *copy = qeGFnewCopyQeFog(fog);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->fogType, "EXPONENTIAL");
    EXPECT_NE(copy->fogType, fog->fogType);
    qeFailAllocationAfter(1);
    // A failed text copy gives -5 here, unlike the -1 of the WorldInfo copy. copy must still be
    // fit for qeDeleteLeaf afterwards.
    EXPECT_EQ(qeGFcopyQeFog(copy, fog), -5);
    qeFailAllocationAfter(0);
    EXPECT_TRUE(qeLeafDeletable(QE_LEAF_FOG));
    qeDeleteLeaf(copy);
    qeDeleteLeaf(fog);
}

} // namespace
