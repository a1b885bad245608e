#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <SDL_timer.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/types/rectangle.h"
#include "media/movie/movie_render_hooks.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_factory.h"
#include "media/movie/resource_movie.h"
#include "support/media_fixtures.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace {

// Writes down every render call a movie makes.
class CRecordingRenderer : public CMovieRenderer {
public:
    bool m_bShaders = false;
    std::vector<std::string> m_calls;
    std::vector<std::vector<uint8_t>> m_uploads;  // pictures, not alpha

    bool HasShaders() const override { return m_bShaders; }
    bool UseBgra() const override { return true; }
    int CreateTexture(int filter, bool oneChannel, int wrap, bool withAlpha) override {
        Add("CreateTexture", {filter, oneChannel, wrap, withAlpha});
        return 7;
    }
    void DeleteTexture(int slot) override { Add("DeleteTexture", {slot}); }
    void BindTexture(int slot) override { Add("BindTexture", {slot}); }
    void TextureImage(int width, int height, const void* pixels, bool toAlpha) override {
        Add("TextureImage", {width, height, toAlpha});
        if (!toAlpha) {
            const uint8_t* p = static_cast<const uint8_t*>(pixels);
            m_uploads.emplace_back(p, p + size_t(width) * height * (m_bShaders ? 1 : 4));
        }
    }
    uint32_t SetColor(uint32_t colour) override {
        Add("SetColor", {int64_t(colour)});
        return 0x11223344;
    }
    void Enable(int capability) override { Add("Enable", {capability}); }
    void Disable(int capability) override { Add("Disable", {capability}); }
    void BlendFunc(int source, int destination) override { Add("BlendFunc", {source, destination}); }
    void SetDrawMode(int mode) override { Add("SetDrawMode", {mode}); }
    void PushState() override { Add("PushState", {}); }
    void PopState() override { Add("PopState", {}); }
    void DrawTexturedQuad(const CRectangle& d, const CRectangle& t) override {
        Add("DrawTexturedQuad", {d.left, d.top, d.right, d.bottom, t.left, t.top, t.right, t.bottom});
    }

    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : m_calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
    bool Has(const std::string& call) const {
        for (const std::string& c : m_calls)
            if (c == call) return true;
        return false;
    }

private:
    void Add(const char* name, std::initializer_list<int64_t> args) {
        std::ostringstream s;
        s << name << "(";
        bool first = true;
        for (int64_t a : args) {
            s << (first ? "" : ",") << a;
            first = false;
        }
        s << ")";
        m_calls.push_back(s.str());
    }
};

class MovieTest : public testing::Test {
protected:
    void SetUp() override { SetMovieRenderer(&m_renderer); }
    void TearDown() override { SetMovieRenderer(nullptr); }

    std::vector<uint8_t> Webm(int w, int h, int fps, double seconds, bool audio, bool alpha) {
        const std::string path = m_dir / "m.webm";
        EXPECT_TRUE(test::MakeWebm(path, w, h, fps, seconds, audio, alpha));
        m_lastPath = path;
        return test::ReadBytes(path);
    }

    std::unique_ptr<CResourceMovie> Load(std::vector<uint8_t> bytes) {
        auto movie = std::make_unique<CResourceMovie>();
        dimmSetResourceData(movie.get(), bytes.data(), int(bytes.size()), true, false);
        EXPECT_NE(movie->Demand(), nullptr);
        return movie;
    }

    CRecordingRenderer m_renderer;
    test::TempDir m_dir;
    std::string m_lastPath;
};

}  // namespace

TEST_F(MovieTest, FactoryMakesMoviesForType1023) {
    std::unique_ptr<CResource> r(ResourceFactory().Create(1023));
    EXPECT_NE(dynamic_cast<CResourceMovie*>(r.get()), nullptr);
}

// The texture: linear filtering, repeating only when both sides are powers of two, an alpha
// texture for movies with alpha, one channel and half the height again for the planes on the
// shader path (an odd width one column wider).
TEST_F(MovieTest, TextureFollowsTheMovie) {
    struct SCase {
        int w, h;
        bool alpha, shaders;
        const char* create;
        const char* size;
    } cases[] = {
        {256, 128, false, false, "CreateTexture(9729,0,1,0)", "TextureImage(256,128,0)"},
        {320, 240, false, false, "CreateTexture(9729,0,0,0)", "TextureImage(320,240,0)"},
        {320, 240, false, true, "CreateTexture(9729,1,0,0)", "TextureImage(320,360,0)"},
        {63, 32, false, true, "CreateTexture(9729,1,0,0)", "TextureImage(64,48,0)"},
        {64, 32, true, false, "CreateTexture(9729,0,1,1)", "TextureImage(64,32,0)"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        m_renderer.m_calls.clear();
        m_renderer.m_bShaders = c.shaders;
        auto movie = Load(Webm(c.w, c.h, 5, 0.2, false, c.alpha));
        EXPECT_EQ(movie->m_bShaderPath, c.shaders);
        ASSERT_GE(m_renderer.m_calls.size(), 3u);
        EXPECT_EQ(m_renderer.m_calls[0], c.create);
        EXPECT_EQ(m_renderer.m_calls[1], "BindTexture(7)");
        EXPECT_EQ(m_renderer.m_calls[2], c.size);
        int w = 0, h = 0;
        movie->GetFrameSize(w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

// A movie plays its pictures into the texture until the last packet and then reports itself
// finished; each picture is uploaded, alpha pictures into the alpha texture.
TEST_F(MovieTest, PlaysToTheEndAndFinishes) {
    auto movie = Load(Webm(48, 32, 10, 1.0, true, true));
    const long frames = test::ProbeVideoFrames(m_lastPath);
    int pictures = 0, updates = 0;
    while (!movie->IsFinished() && updates < 1000) {
        pictures += movie->Update();
        ++updates;
    }
    EXPECT_TRUE(movie->IsFinished());
    EXPECT_EQ(pictures, frames);
    EXPECT_EQ(movie->GetFramesDecoded(), frames);
    EXPECT_EQ(m_renderer.Count("TextureImage(48,32,0)"), frames + 1);
    EXPECT_EQ(m_renderer.Count("TextureImage(48,32,1)"), frames);
    EXPECT_FALSE(movie->Update());
    EXPECT_TRUE(movie->IsFinished());
}

// A looping movie never finishes: after its last packet it starts again from its first picture.
TEST_F(MovieTest, LoopingStartsAgain) {
    auto movie = Load(Webm(32, 32, 10, 0.5, false, false));
    movie->SetLooping(true);
    const long frames = test::ProbeVideoFrames(m_lastPath);
    for (long i = 0; i < frames * 3; ++i) EXPECT_TRUE(movie->Update());
    EXPECT_FALSE(movie->IsFinished());
    EXPECT_EQ(movie->GetFramesDecoded(), frames);
    // Uploads: the blank sizing picture, then three passes over the same pictures.
    ASSERT_EQ(m_renderer.m_uploads.size(), size_t(frames * 3 + 1));
    for (long i = 0; i < frames; ++i) {
        EXPECT_EQ(m_renderer.m_uploads[size_t(1 + i)], m_renderer.m_uploads[size_t(1 + frames + i)]);
        EXPECT_EQ(m_renderer.m_uploads[size_t(1 + i)], m_renderer.m_uploads[size_t(1 + 2 * frames + i)]);
    }
    EXPECT_NE(m_renderer.m_uploads[1], m_renderer.m_uploads[2]);
}

// Render draws the current picture with the blend and draw modes the movie asks for, into the
// destination rectangle, and restores the render state; nothing before the first picture.
TEST_F(MovieTest, RenderStates) {
    struct SCase {
        const char* what;
        bool alpha, shaders, drawMode, scroll;
        int blend;
        std::vector<std::string> expected;
    } cases[] = {
        {"opaque", false, false, false, false, 0,
         {"PushState()", "BindTexture(7)", "SetColor(4294967295)", "Enable(3042)", "Enable(3553)", "Disable(3042)",
          "DrawTexturedQuad(10,20,110,70,0,1,31,31)", "SetColor(287454020)", "PopState()"}},
        {"screen", false, false, false, false, 1, {"BlendFunc(4,1)"}},
        {"add", false, false, false, false, 2, {"BlendFunc(3,1)"}},
        {"alpha", true, false, false, false, 1, {"BlendFunc(6,7)"}},
        {"shader", false, true, false, false, 0, {"SetDrawMode(3)", "Disable(3042)"}},
        {"grey", false, true, true, false, 0, {"SetDrawMode(4)"}},
        // Two pictures at speeds 0.25 and 0.5 of a 100 x 50 destination: positions 0.5 and 0.
        {"scroll", false, false, false, true, 0, {"DrawTexturedQuad(10,20,110,70,50,0,150,50)"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_renderer.m_bShaders = c.shaders;
        auto movie = Load(Webm(32, 32, 10, 0.3, false, c.alpha));
        movie->SetRect(10, 20, 110, 70);
        movie->SetDrawModeFlag(c.drawMode);
        movie->m_nBlendMode = c.blend;
        movie->m_bScroll = c.scroll;
        movie->m_fScrollSpeedX = 0.25f;
        movie->m_fScrollSpeedY = 0.5f;
        m_renderer.m_calls.clear();
        movie->Render();
        EXPECT_TRUE(m_renderer.m_calls.empty());
        ASSERT_TRUE(movie->Update());
        ASSERT_TRUE(movie->Update());
        m_renderer.m_calls.clear();
        movie->Render();
        if (c.expected.size() > 3) {
            EXPECT_EQ(m_renderer.m_calls, c.expected);
        } else {
            for (const std::string& call : c.expected) EXPECT_TRUE(m_renderer.Has(call)) << call;
            EXPECT_EQ(m_renderer.m_calls.back(), "PopState()");
        }
    }
}

// The first packet starts the clock; later packets are due at their timestamps.
TEST_F(MovieTest, FrameDelayFollowsTimestamps) {
    auto movie = Load(Webm(32, 32, 4, 1.0, false, false));
    ASSERT_TRUE(movie->Update());
    EXPECT_EQ(movie->GetFrameDelay(), 0);
    const uint32_t start = SDL_GetTicks();
    ASSERT_TRUE(movie->Update());
    const int elapsed = int(SDL_GetTicks() - start);
    EXPECT_LE(movie->GetFrameDelay(), 250);
    EXPECT_GE(movie->GetFrameDelay(), 250 - elapsed - 50);
    // Due at 500 ms, of which more than 300 have passed.
    SDL_Delay(300);
    ASSERT_TRUE(movie->Update());
    EXPECT_LE(movie->GetFrameDelay(), 200);
}

// A movie that cannot be demultiplexed parses, decodes nothing, draws nothing and is finished at
// once, looping or not; released movies give their texture back.
TEST_F(MovieTest, BrokenMovieFinishesAndReleaseFreesTheTexture) {
    for (bool looping : {false, true}) {
        auto broken = Load({'n', 'o', 't', ' ', 'w', 'e', 'b', 'm'});
        broken->SetLooping(looping);
        EXPECT_FALSE(broken->Update());
        EXPECT_TRUE(broken->IsFinished());
        broken->Render();
        EXPECT_EQ(broken->GetFramesDecoded(), 0);
        int w = -1, h = -1;
        broken->GetFrameSize(w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    EXPECT_EQ(m_renderer.Count("CreateTexture"), 0);

    // A movie without packets ends even when looping: it starts again once, not forever.
    std::vector<uint8_t> bytes = Webm(32, 32, 10, 0.3, false, false);
    const uint8_t cluster[] = {0x1F, 0x43, 0xB6, 0x75};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(cluster), std::end(cluster));
    ASSERT_NE(at, bytes.end());
    auto empty = Load(std::vector<uint8_t>(bytes.begin(), at));
    empty->SetLooping(true);
    EXPECT_FALSE(empty->Update());
    EXPECT_TRUE(empty->IsFinished());
    EXPECT_EQ(m_renderer.Count("CreateTexture"), 1);

    auto movie = Load(bytes);
    movie->SetLooping(true);
    ASSERT_TRUE(movie->Update());
    dimmReleaseData(movie.get());
    EXPECT_TRUE(m_renderer.Has("DeleteTexture(7)"));
    EXPECT_FALSE(movie->m_bParsed);
    EXPECT_EQ(movie->GetFramesDecoded(), 0);
    EXPECT_FALSE(movie->Update());
}

// With an OpenAL device (OpenAL Soft writing a WAV file), the movie's Vorbis sound reaches it
// through the queue of buffers: the file holds the movie's 440 Hz tone for about its length.
TEST_F(MovieTest, SoundPlaysThroughOpenAl) {
    const double seconds = 1.5;
    const std::vector<uint8_t> bytes = Webm(32, 32, 10, seconds, true, false);
    const std::string out = m_dir / "out.wav", conf = m_dir / "alsoft.conf";
    ASSERT_TRUE(test::WriteFile(conf, "[general]\ndrivers=wave\n[wave]\nfile=" + out + "\n"));
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    ALCcontext* context = alcCreateContext(device, nullptr);
    ASSERT_NE(context, nullptr);
    alcMakeContextCurrent(context);

    {
        auto movie = Load(bytes);
        movie->SetGain(1.0f);
        int most = 0;
        while (!movie->IsFinished()) {
            movie->Update();
            most = std::max(most, movie->GetQueuedAudioBuffers());
            if (movie->GetFrameDelay() > 0) SDL_Delay(uint32_t(std::min(movie->GetFrameDelay(), 50)));
        }
        EXPECT_GT(most, 0);
        EXPECT_LT(most, 60);
        SDL_Delay(300);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    unsetenv("ALSOFT_CONF");

    // The silence before and after the movie's sound is cut off before measuring.
    const std::string trim = " silence 1 0.005 0.5% reverse silence 1 0.005 0.5% reverse";
    const std::string whole = test::RunOutput("sox " + test::Quote(out) + " -n" + trim + " stat 2>&1");
    const std::string first = test::RunOutput("sox " + test::Quote(out) + " -n" + trim + " trim 0 1 remix 1 stat 2>&1");
    auto value = [](const std::string& stat, const std::string& key) {
        const size_t at = stat.find(key);
        return at == std::string::npos ? -1.0 : std::atof(stat.c_str() + stat.find(':', at) + 1);
    };
    SCOPED_TRACE(whole);
    // Gaps from a busy machine can only make it longer.
    EXPECT_GT(value(whole, "Length (seconds)"), seconds - 0.25);
    EXPECT_LT(value(whole, "Length (seconds)"), seconds + 1.0);
    EXPECT_GT(value(first, "RMS     amplitude"), 0.03);
    EXPECT_NEAR(value(first, "Rough   frequency"), 440, 30);
}
