// Tests of the texture record: copies and movies, clearing, the deletion of a
// leaf's texture part, and the coordinates a shallow copy borrows.
#include "frontend_fake.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qeleaf_fake.h"
#include "qetexture.h"
#include "urlhash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture for tests that build records on the heap, copy, clear or delete them, and then check
// what is left. Freed memory is judged from outside the record: the leaf services list the movies
// deleted, and the front end collects the log lines. The two cache entries are plain members whose
// addresses alone are compared, so a texture that tried to free one would be freeing part of the
// fixture.
struct Textures : ::testing::Test {
    FakeFrontEnd fe;
    FakeLeafServices services;
    QeUrlHash picture{}; // a cache entry (the cache owns it)
    QeUrlHash mask{};    // another one
    Textures() { qeResetFlags(); }

    // A record with a picture, a mask, two coordinates, a transform and wraps.
    QeTexture *filled() {
        // The caller owns the record and has to delete it. Only the second coordinate is given a
        // value here, which is why the tests look at values[1].
        QeTexture *tex = qeGFnewQeTexture();
        tex->picture = &picture;
        tex->mask = &mask;
        qeGFinitMFVec2f(&tex->uv, 2);
        tex->uv.values[1] = {0.5f, 0.75f};
        tex->transform.t = {3, 4};
        tex->wrapS = 1;
        tex->wrapT = 2;
        return tex;
    }
};

// The deep copy must own a separate array holding equal values, so the pointers differ while the
// entries match. Deleting the copy first shows that the movie stayed with the source.
TEST_F(Textures, ACopyHasNoMovieAndClearingItSparesTheSources) {
    QeTexture *src = filled();
    src->movie = FakeLeafServices::block<QeTextureMovie>();
    QeTexture *copy = qeGFnewCopyQeTexture(src);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->movie, nullptr);
    EXPECT_EQ(copy->picture, &picture);
    EXPECT_EQ(copy->mask, &mask);
    EXPECT_EQ(copy->transform.t.y, 4.0f);
    EXPECT_EQ(copy->wrapT, 2u);
    ASSERT_EQ(copy->uv.count, 2);
    EXPECT_NE(copy->uv.values, src->uv.values);
    EXPECT_EQ(copy->uv.values[1].y, 0.75f);

    ASSERT_EQ(qeGFdeleteQeTexture(copy), 0);
    EXPECT_TRUE(services.moviesDeleted.empty());
    // The pointer is saved before the delete because src itself is freed by it; afterwards only
    // the address is compared.
    QeTextureMovie *movie = src->movie;
    ASSERT_EQ(qeGFdeleteQeTexture(src), 0);
    EXPECT_EQ(services.moviesDeleted, std::vector<void *>{movie});
}

TEST_F(Textures, ClearingKeepsTheTransformAndTheWrapWords) {
    QeTexture *tex = filled();
    tex->movie = FakeLeafServices::block<QeTextureMovie>();
    ASSERT_EQ(qeGFclearQeTexture(tex), 0);
    EXPECT_EQ(tex->picture, nullptr);
    EXPECT_EQ(tex->mask, nullptr);
    EXPECT_EQ(tex->uv.count, 0);
    EXPECT_EQ(tex->uv.values, nullptr);
    EXPECT_EQ(tex->movie, nullptr);
    EXPECT_EQ(services.moviesDeleted.size(), 1u);
    EXPECT_EQ(tex->transform.t.x, 3.0f);
    EXPECT_EQ(tex->wrapS, 1u);
    EXPECT_EQ(tex->wrapT, 2u);
    // Clearing empties the record but does not free it, so it still has to be deleted; this second
    // clearing finds nothing left to release.
    qeGFdeleteQeTexture(tex);
}

TEST_F(Textures, DeletingALeafsTexturePart) {
    QeTexture empty{};
    qeInitTexture(&empty);
    // A record in its initial state is a valid thing to delete: no coordinates with a count of 0
    // is consistent, so nothing is logged.
    qeDeleteTexture(&empty);
    EXPECT_TRUE(fe.log.empty());
    EXPECT_EQ(empty.transform.r.m[0], 1.0f);

    qeDeleteTexture(nullptr);
    EXPECT_EQ(fe.log, std::vector<std::string>{"qeDeleteTexture: NULL specified\n"});

    QeTexture *tex = filled();
    tex->movie = FakeLeafServices::block<QeTextureMovie>();
    qeDeleteTexture(tex);
    EXPECT_EQ(tex->picture, nullptr);
    EXPECT_EQ(tex->movie, nullptr);
    EXPECT_EQ(tex->uv.count, 0);
    EXPECT_EQ(services.moviesDeleted.size(), 1u);
    // qeDeleteTexture empties the part without freeing the record, so the block from filled() is
    // freed separately.
    qeFree(tex);

    QeTexture broken{};
    // A count of 3 with a null array is the inconsistent state. It is reported, and the count
    // still goes back to 0 so that later code does not index a missing array.
    broken.uv.count = 3; // counted, but no array
    fe.log.clear();
    qeDeleteTexture(&broken);
    EXPECT_EQ(fe.log, std::vector<std::string>{"qeDeleteTexture: uv data invalid\n"});
    EXPECT_EQ(broken.uv.count, 0);
}

TEST_F(Textures, AShallowCopyBorrowsTheCoordinatesAndNeverFreesThem) {
    // Whatever order the two go in, the array is freed once (the sanitizer
    // sees a double free or a leak).
    for (bool copyFirst : {true, false}) {
        // Each pass needs a fresh source, because both branches end with it deleted.
        QeTexture *src = filled();
        src->movie = FakeLeafServices::block<QeTextureMovie>();
        QeTexture shallow{};
        qeInitTexture(&shallow);
        ASSERT_EQ(qeGFshallowCopyQeTexture(&shallow, src), 0);
        EXPECT_EQ(shallow.uv.values, src->uv.values);
        EXPECT_EQ(shallow.movie, nullptr);
        EXPECT_EQ(shallow.picture, &picture);

        if (copyFirst) {
            qeGFclearQeTexture(&shallow);
            EXPECT_EQ(src->uv.values[1].x, 0.5f); // still the source's, still there
            qeGFdeleteQeTexture(src);
        } else {
            // From here shallow.uv.values points at freed memory until the next call drops it, so
            // that call may reset the pointer but not follow it.
            qeGFdeleteQeTexture(src);
            qeDeleteTexture(&shallow); // drops what it borrowed; nothing is read
        }
        EXPECT_EQ(shallow.uv.values, nullptr);
    }
}

// Copying normally reuses the destination's array. Both records hold two coordinates, so the
// borrowed array would be large enough, and reusing it would put 9 into the source where 0.5 is
// expected. The copy therefore has to let go of the borrowed array and allocate its own.
TEST_F(Textures, CopyingIntoAShallowCopyDoesNotWriteIntoTheSource) {
    QeTexture *src = filled();
    QeTexture *other = filled();
    other->uv.values[1] = {9, 9};
    // Zeroed is enough here: the shallow copy first frees what the destination owned, which is
    // nothing, and then overwrites the record.
    QeTexture shallow{};
    qeGFshallowCopyQeTexture(&shallow, src);

    ASSERT_EQ(qeGFcopyQeTexture(&shallow, other), 0);
    EXPECT_EQ(src->uv.values[1].x, 0.5f);
    EXPECT_NE(shallow.uv.values, src->uv.values);
    EXPECT_EQ(shallow.uv.values[1].x, 9.0f);
    qeGFclearQeTexture(&shallow); // its own array now: freed here
    qeGFdeleteQeTexture(other);
    qeGFdeleteQeTexture(src);
}

TEST_F(Textures, ACopyOfARecordWithoutCoordinatesHasNone) {
    QeTexture *src = qeGFnewQeTexture();
    // The destination starts with two coordinates and a picture, so the checks show old contents
    // being removed and not just left unset.
    QeTexture *dst = filled();
    ASSERT_EQ(qeGFcopyQeTexture(dst, src), 0);
    EXPECT_EQ(dst->uv.count, 0);
    EXPECT_EQ(dst->picture, nullptr);
    EXPECT_TRUE(fe.log.empty());
    qeGFdeleteQeTexture(dst);
    qeGFdeleteQeTexture(src);
}

TEST_F(Textures, OutOfMemoryWhileCopyingLeavesNothingBehind) {
    QeTexture *src = filled();
    QeTexture dst{};
    qeInitTexture(&dst);
    // The argument tells which coming allocation fails, counted from 1. Here dst is on the stack,
    // so the first one is already the coordinate array.
    qeFailAllocationAfter(1);
    EXPECT_EQ(qeGFcopyQeTexture(&dst, src), -1);
    EXPECT_EQ(dst.picture, nullptr); // nothing else copied

    // A new copy allocates twice: with 1 the record itself fails and both functions log, with 2
    // the record exists but its coordinates fail. The half-made record must then be freed, as the
    // caller gets only null and could not do it.
    for (int n : {1, 2}) {
        fe.log.clear();
        qeFailAllocationAfter(n);
        EXPECT_EQ(qeGFnewCopyQeTexture(src), nullptr) << n;
        if (n == 1) {
            EXPECT_EQ(fe.log,
                      (std::vector<std::string>{"qeGFnewQeTexture: can not allocate memory.",
                                                "qeGFnewCopyQeTexture: can not allocate memory."}));
        }
    }
    qeFailAllocationAfter(0);
    qeGFdeleteQeTexture(src);
}

} // namespace
