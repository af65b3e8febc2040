// Tests of the stand-in frame: its tick sends the queued requests, closing it
// stops the tick, and its loader announces the world it was given.
#include "frameseam.h"
#include "instance.h"
#include "pluginrun_fake.h"
#include "qeplugin.h"
#include "window.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultFrame, ItsTimerTicksEvery20MsAndSendsTheOldestRequest) {
    PluginRun run;
    NPP npp = run.newInstance();
    HWND browserWindow = run.instances[0]->hwnd;
    qeSelectInstance(PluginRun::record(npp));
    ASSERT_EQ(qePluginOpenURL("a.wrl"), 0);
    ASSERT_EQ(qePluginOpenURL("b.wrl"), 0);
    run.pump(QE_TICK_MS - 1);
    EXPECT_EQ(run.browser.getUrlCount(), 0u);
    run.pump(1);
    EXPECT_EQ(run.browser.getUrlCount(), 1u);
    run.pump(QE_TICK_MS);
    EXPECT_EQ(run.browser.getUrlCount(), 2u);

    ASSERT_EQ(qePluginOpenURL("c.wrl"), 0);
    run.table.destroy(npp, nullptr); // the browser's window stays: it is the browser's
    EXPECT_EQ(IsWindow(browserWindow), 1);
    run.pump(10 * QE_TICK_MS);
    EXPECT_EQ(run.browser.getUrlCount(), 2u); // no tick after the frame
}

TEST(DefaultFrame, TheLoaderAnnouncesTheWorld) {
    PluginRun run;
    NPP npp = run.newInstance();
    run.deliver(npp, "file:///tmp/hello.wrl", "/tmp/hello.wrl");
    run.destroy(npp); // joins the loader
    EXPECT_TRUE(fakeLogHas(run.browser, {"Loading file:///tmp/hello.wrl"}));
}

} // namespace
