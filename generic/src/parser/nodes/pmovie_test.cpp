// Tests of the MovieTexture module: its field table and records, the movie
// every leaf gets under it (and the fall-back to an ImageTexture), the links
// to the record and the shape, routes to and from it, and what is left
// behind when a movie cannot be made.
#include "pnode_fake.h"

#include "cascade.h"
#include "event.h"
#include "mwappear.h"
#include "mwkinds.h"
#include "mwmvtx.h"
#include "pfclass.h"
#include "pfparse.h"
#include "pftrav.h"
#include "pfmessage_fake.h"
#include "pmovie.h"
#include "pmwnode.h"
#include "ptexture.h"
#include "qealloc.h"
#include "qeleaf.h"
#include "qeobj.h"
#include "qetexture.h"
#include "texmovie.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const std::string k20 = "#VRML V2.0 utf8\n";

// Keeps the order of the world's list, which the USE test relies on to pair record i with Shape i.
std::vector<QeMwMovieTexture *> movieRecords(const QeWorld &w) {
    std::vector<QeMwMovieTexture *> out;
    for (slist *c = w.movieTextureNodes; c; c = c->next)
        out.push_back(static_cast<QeMwMovieTexture *>(c->data));
    return out;
}

// Casts and dereferences without a check, so the leaf must be a shape leaf that has a texture
// part.
const QeTexture &textureOf(const QeLeaf *leaf) {
    return *static_cast<const QeShapeLeaf *>(leaf)->texture;
}

TEST(MovieTextureModule, FieldsResolveAndEventOutsKeepTheirWord) {
    // The names mix plain fields, a set_ and a _changed form of exposed fields, and the two
    // eventOuts, so each way of writing a name is looked up once.
    struct Name {
        const char *name;
        uint32_t id;
        uint32_t type;
    } names[] = {{"speed", qeGEfieldSpeed, qeGEsfFloat},
                 {"set_loop", qeGEfieldLoop, qeGEsfBool},
                 {"startTime_changed", qeGEfieldStartTime, qeGEsfTime},
                 {"url", qeGEfieldUrl, qeGEmfString},
                 {"repeatT", qeGEfieldRepeatT, qeGEsfBool},
                 {"duration_changed", qeGEfieldDuration_changed, qeGEsfFloat},
                 {"isActive", qeGEfieldIsActive, qeGEsfBool}};
    const VpNodeClass *ops = &qePFnodeClassMovieTexture;
    for (const Name &n : names) {
        VpFieldList f{};
        f.name = const_cast<char *>(n.name);
        ASSERT_EQ(ops->srhField(&f), 0) << n.name;
        EXPECT_EQ(f.fieldId, n.id) << n.name;
        EXPECT_EQ(f.type, n.type) << n.name;
    }
    ModuleWorld w;
    VpNodeList *m = w.node(qeGEvrmlMovieTexture, qePEversion20);
    auto *r = static_cast<VpMovieTexture *>(m->vpRecord);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->loop, 0u);
    EXPECT_FLOAT_EQ(r->speed, 1.0f);
    EXPECT_EQ(r->repeatS, 1u);
    EXPECT_STREQ(r->duration_changed.name, "duration_changed");
    EXPECT_EQ(r->duration_changed.type, static_cast<uint32_t>(qeGEsfFloat));
    // An eventOut value is stored as a plain word: 1 given to isActive must land in the second
    // element of eventValues, not the first.
    uint32_t word = 1;
    VpFieldList f{};
    f.fieldId = qeGEfieldIsActive;
    f.value = &word;
    EXPECT_EQ(ops->setField(m, &f), 0);
    EXPECT_EQ(r->eventValues[1], 1u);
    // diffuseColor is in neither the field table nor the value table of this module, so setting it
    // has to be refused with -1.
    f.fieldId = qeGEfieldDiffuseColor;
    EXPECT_EQ(ops->setField(m, &f), -1);
}

// Every leaf under a MovieTexture gets its own movie naming the one record,
// which keeps the first; the first Shape's object is the movie's.
TEST(MovieTextureModule, EachLeafGetsAMovieOfTheRecord) {
    ModuleWorld w;
    w.write("m.avi", "x");
    // loop, speed and repeatS are all given values other than their defaults (0, 1.0 and 1), so
    // the checks below can pass only if the file's values reached the movie.
    ASSERT_EQ(w.read(k20 + "Shape { appearance Appearance { texture MovieTexture {"
                           " url \"m.avi\" loop TRUE speed 2 repeatS FALSE } }"
                           " geometry Cone {} }"),
              0);
    auto records = movieRecords(w.world);
    ASSERT_EQ(records.size(), 1u);
    QeMwMovieTexture *record = records[0];
    QeObj *cone = w.tops().at(0);
    // A Cone is used because it builds at least two leaves, which is what it takes to tell one
    // movie per leaf from one movie per shape.
    const QeLeaf *side = cone->leaf;
    ASSERT_NE(side, nullptr);
    ASSERT_NE(side->next, nullptr);
    QeTextureMovie *first = textureOf(side).movie;
    QeTextureMovie *second = textureOf(side->next).movie;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->movieTexture, record);
    EXPECT_EQ(second->movieTexture, record);
    // The second leaf must not replace these: the record goes on naming the movie and texture part
    // of the side, the leaf built first.
    EXPECT_EQ(record->movie, first);
    EXPECT_EQ(record->texture, &textureOf(side));
    EXPECT_EQ(first->object, cone);
    EXPECT_EQ(first->loop, 1);
    EXPECT_FLOAT_EQ(first->speed, 2.0f);
    EXPECT_EQ(first->repeatS, 0);
    EXPECT_EQ(first->dialect, qePEversion20);
    // The part had no picture of its own, so it took the record's first URL; both hashes must lead
    // to the same text.
    EXPECT_STREQ(qeGetUrlOfUrlHash(textureOf(side).picture),
                 qeGetUrlOfUrlHash(record->url.entries[0]));
    // The link is checked in both directions: the object's slot names the record's base node, and
    // the record's owner list names the object.
    EXPECT_EQ(cone->attrNodes[QE_SLOT_MOVIE_TEXTURE], &record->base.node);
    ASSERT_NE(record->base.owners, nullptr);
    EXPECT_EQ(record->base.owners->data, cone);
    auto *a = reinterpret_cast<QeMwAppearance *>(cone->attrNodes[QE_SLOT_APPEARANCE]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->movieTexture, record);
}

// A used MovieTexture in a second Shape gets its own record, and that
// Shape's leaves name it.
TEST(MovieTextureModule, AUseGetsItsOwnRecordAndMovies) {
    ModuleWorld w;
    w.write("m.avi", "x");
    ASSERT_EQ(w.read(k20 +
                     "Shape { appearance Appearance { texture DEF M MovieTexture {"
                     " url \"m.avi\" } } geometry Sphere {} }\n"
                     "Shape { appearance Appearance { texture USE M } geometry Sphere {} }\n"),
              0);
    auto records = movieRecords(w.world);
    // One MovieTexture in the file, two records in the world: the USE does not share the record of
    // the DEF.
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(w.tops().size(), 2u);
    // Pairs Shape i with record i. Since each record keeps the first movie linked to it, a shared
    // record would fail the second check for one of the Shapes.
    for (size_t i = 0; i < 2; ++i) {
        const QeTextureMovie *movie = textureOf(w.tops()[i]->leaf).movie;
        ASSERT_NE(movie, nullptr) << i;
        EXPECT_EQ(movie->movieTexture, records[i]) << i;
        EXPECT_EQ(records[i]->movie, movie) << i;
    }
    EXPECT_EQ(records[1]->base.node.useMark, 2);
}

// With a MovieTexture and an ImageTexture both current, the leaf shows the
// movie; a MovieTexture without url leaves it to the ImageTexture and says
// so only while "Verbose" is on.
TEST(MovieTextureModule, TheMovieWinsAndAnEmptyUrlFallsBack) {
    // Runs all four combinations of url and verbose in a fresh world, so no current node or
    // counted message carries over from one to the next.
    for (bool withUrl : {true, false}) {
        for (bool verbose : {false, true}) {
            ModuleWorld w;
            FakeMessages messages(w.fe);
            messages.setVerbose(verbose);
            w.write("a.png", "x");
            w.write("m.avi", "x");
            VpNodeList *look = w.node(qeGEvrmlAppearance, qePEversion20);
            VpNodeList *image = w.node(qeGEvrmlImageTexture, qePEversion20, look);
            VpNodeList *movie = w.node(qeGEvrmlMovieTexture, qePEversion20, look);
            // The list gets a heap copy because the parse record releases its strings when it is
            // cleared; a literal could not be freed.
            qeGFaddMFString(&static_cast<VpImageTexture *>(image->vpRecord)->url,
                            qeStrdup("a.png"));
            // Marks the ImageTexture so that its use is visible: with repeatS 0 the leaf's wrapS
            // becomes 1, while a leaf that took the movie keeps 0.
            static_cast<VpImageTexture *>(image->vpRecord)->repeatS = 0;
            if (withUrl)
                qeGFaddMFString(&static_cast<VpMovieTexture *>(movie->vpRecord)->url,
                                qeStrdup("m.avi"));
            // Both nodes are traversed before the leaf is textured, so both are current and the
            // choice between them is really made.
            ASSERT_EQ(qePFtraverseNode(image), 0);
            ASSERT_EQ(qePFtraverseNode(movie), 0);
            QeTexture texture{};
            qeInitTexture(&texture);
            ASSERT_EQ(qePFsetLeafTextureMW(&texture), 0);
            const char *picture = qeGetUrlOfUrlHash(texture.picture);
            ASSERT_NE(picture, nullptr);
            if (withUrl) {
                EXPECT_NE(texture.movie, nullptr);
                // Looks for the file name inside the URL instead of comparing the whole text, so
                // whatever precedes the name does not matter.
                EXPECT_NE(std::string(picture).find("m.avi"), std::string::npos);
                EXPECT_EQ(texture.wrapS, 0u); // the movie keeps its own repeat flags
            } else {
                EXPECT_EQ(texture.movie, nullptr);
                EXPECT_NE(std::string(picture).find("a.png"), std::string::npos);
                EXPECT_EQ(texture.wrapS, 1u);
            }
            // The condition covers both flags: only the run without url and with verbose on
            // expects one message, the other three expect none.
            EXPECT_EQ(messages.count(224), !withUrl && verbose ? 1 : 0);
            qeDeleteTexture(&texture);
        }
    }
}

TEST(MovieTextureModule, TheSoundTakesTheCurrentRecord) {
    ModuleWorld w;
    // Starts from a pointer that is not null, so the null found afterwards proves the function
    // wrote it when no MovieTexture was current.
    QeMwMovieTexture *out = reinterpret_cast<QeMwMovieTexture *>(&w);
    EXPECT_EQ(qePFsetNewQeMwMovieTexture(&out), 0);
    EXPECT_EQ(out, nullptr);
    VpNodeList *movie = w.node(qeGEvrmlMovieTexture, qePEversion20);
    movie->parent = qePFuncheckedParent();
    ASSERT_EQ(qePFtraverseNode(movie), 0);
    EXPECT_EQ(qePFsetNewQeMwMovieTexture(&out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out, movie->mwNode);
}

// Routes reach a named MovieTexture's fields and leave from its eventOuts.
TEST(MovieTextureModule, RoutesToAndFromItsFields) {
    ModuleWorld w;
    FakeMessages messages(w.fe);
    qeGFregisterAttrNodeFieldAccess();
    w.write("m.avi", "x");
    // The three routes cover each direction: into the MovieTexture, out of it, and from it back to
    // itself. That leaves two routes on the movie's record and one on the TimeSensor.
    ASSERT_EQ(w.read(k20 + "DEF T TimeSensor {}\n"
                           "Shape { appearance Appearance { texture DEF M MovieTexture {"
                           " url \"m.avi\" } } geometry Sphere {} }\n"
                           "ROUTE T.cycleTime TO M.set_startTime\n"
                           "ROUTE M.isActive TO T.set_enabled\n"
                           "ROUTE M.duration_changed TO M.set_speed\n"),
              0);
    // Comparing with an empty list means that a message of any number fails the test, so no route
    // was refused with a numbered message.
    EXPECT_EQ(messages.numbers(), std::vector<int>{});
    auto records = movieRecords(w.world);
    ASSERT_EQ(records.size(), 1u);
    QeMwMovieTexture *m = records[0];
    ASSERT_EQ(m->base.node.routes.count, 2);
    // The routes are kept in file order, isActive before duration_changed.
    EXPECT_EQ(m->base.node.routes.routes[0].srcFieldId, qeGEfieldIsActive);
    EXPECT_EQ(m->base.node.routes.routes[1].srcFieldId, qeGEfieldDuration_changed);
    QeNode *t = static_cast<QeNode *>(w.world.timeSensorNodes->data);
    ASSERT_EQ(t->routes.count, 1);
    // Sends cycleTime 42 from the TimeSensor by hand instead of running a clock, so the time that
    // arrives is known exactly.
    QeMwEvent event;
    qeGFinitQeMwEvent(&event);
    event.fieldId = qeGEfieldCycleTime;
    const QeSFTime when = 42;
    ASSERT_EQ(qeGFsetEventValue(&event, qeGEsfTime, &when), 0);
    EXPECT_EQ(qeGFsendEvent(t, &event), 0);
    qeGFclearQeMwEvent(&event);
    EXPECT_DOUBLE_EQ(m->startTime, 42);
    // The leaf's movie holds its own startTime, so a routed value has to reach it as well as the
    // record; updating the record alone would leave the old time here.
    EXPECT_DOUBLE_EQ(textureOf(w.tops().at(0)->leaf).movie->startTime, 42);
}

// Whichever allocation fails, the world's list holds only whole records, no
// object's slot names a record outside it, and no record names a movie that
// is not on a leaf; a movie that cannot be made leaves its leaves out and
// the record attached.
TEST(MovieTextureModule, AMovieThatCannotBeMadeLeavesNoFreedRecord) {
    // The Cone gives several leaves under one MovieTexture, so an allocation can fail between
    // them, and the plain Sphere adds an object that follows the failure.
    const std::string file = k20 + "Shape { appearance Appearance { texture MovieTexture {"
                                   " url \"m.avi\" } } geometry Cone {} }\n"
                                   "Shape { geometry Sphere {} }\n";
    // Counts the runs in which making a movie was what failed. Without the final check on it, the
    // test could pass although that path was never reached.
    int movieRefused = 0;
    // Moves the failing allocation one step further in each run, from 1 to 200, with a new world
    // every time.
    for (int failAt = 1; failAt <= 200; ++failAt) {
        ModuleWorld w;
        w.write("m.avi", "x");
        ASSERT_EQ(w.parse(file), 0);
        VpNodeList *start = w.head;
        // Armed only after parsing has succeeded, so the failure falls into the traversal, and set
        // back to 0 before the results are inspected.
        qeFailAllocationAfter(failAt);
        // The status is ignored on purpose: depending on which allocation fails, the traversal may
        // stop or go on, and the checks below must hold either way.
        qePFtraverseVRML(&start, "r.wrl");
        qeFailAllocationAfter(0);
        if (w.logged("qePFsetQeMwMovieTexture: cannot allocate memory for QeTextureMovie."))
            ++movieRefused;
        // The sets hold addresses that are compared and not followed, so a pointer to a record or
        // movie that no longer exists shows up as missing from the set.
        std::set<const void *> listed;
        for (QeMwMovieTexture *r : movieRecords(w.world))
            listed.insert(r);
        std::set<const void *> onLeaves;
        for (QeObj *top : w.tops()) {
            // The slot holds the address of the record's base node, yet it is looked up among
            // record addresses. This works only while that node sits at the very start of the
            // record.
            const QeNode *slot = top->attrNodes[QE_SLOT_MOVIE_TEXTURE];
            if (slot) {
                EXPECT_TRUE(listed.count(slot)) << failAt;
            }
            for (const QeLeaf *l = top->leaf; l; l = l->next)
                if (const QeTextureMovie *m = textureOf(l).movie) {
                    onLeaves.insert(m);
                    EXPECT_TRUE(listed.count(m->movieTexture)) << failAt;
                }
        }
        // The reverse direction: a movie remembered by a record must have been found on some leaf
        // in the loop above, which therefore has to run first.
        for (QeMwMovieTexture *r : movieRecords(w.world))
            if (r->movie) {
                EXPECT_TRUE(onLeaves.count(r->movie)) << failAt;
            }
    }
    EXPECT_GT(movieRefused, 0);
}

} // namespace
