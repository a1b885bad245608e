// Compressed images made by real encoders (ImageMagick's DDS writer for DXT1 and DXT5, NVIDIA's
// texture tools for DXT3 and for DXT1 with transparent blocks) give the same pixels through the
// driver's compressed upload and through the software decoder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/types/byte_reader.h"
#include "media/gl_fixture.h"
#include "resources/image/dxt_decode.h"
#include "media/video/gl_backend.h"
#include "media/video/render.h"

namespace test {
namespace {

// The size, block format and compressed blocks of one surface. A kind of 0 means that the format
// was not recognised.
struct SDdsImage {
    int width = 0;
    int height = 0;
    int kind = 0;
    std::vector<uint8_t> data;
};

// The surface of a DDS file: its header's size and four-character code, then the blocks.
bool ReadDds(const std::string& bytes, SDdsImage& out) {
    CByteReader in(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "dds");
    // One byte longer than the code and zeroed, so the four characters read are terminated and can
    // be compared as a string.
    char magic[5] = {};
    uint32_t headerSize = 0, height = 0, width = 0;
    char fourCC[5] = {};
    in.Text(magic, 4);
    in.U32(headerSize);
    // The header stores the height before the width. Skipping the flags word after the header size
    // leads from offset 8 to the height at 12.
    in.Skip(4);
    in.U32(height);
    in.U32(width);
    in.Seek(84);
    in.Text(fourCC, 4);
    // The blocks start after the 4 byte magic and the 124 byte header.
    in.Seek(128);
    std::span<const uint8_t> rest;
    if (!in.View(bytes.size() - 128, rest) || std::string(magic) != "DDS " || headerSize != 124) return false;
    const std::string code = fourCC;
    // An unknown code gives kind 0 and makes the function return false, although width, height and
    // data are filled in by then. Callers must go by the return value.
    out.kind = code == "DXT1" ? kTextureDxt1 : code == "DXT3" ? kTextureDxt3 : code == "DXT5" ? kTextureDxt5 : 0;
    out.width = int(width);
    out.height = int(height);
    out.data.assign(rest.begin(), rest.end());
    return out.kind != 0;
}

class DxtFixtureTest : public RenderTest {
protected:
    // Runs an encoder command in the installation folder; the image is "src.png".
    SDdsImage Encode(const std::string& command, int expectedKind) {
        const std::string folder = m_install.path();
        // The fixed seed makes the plasma repeatable. 30 x 22 is no multiple of four, so blocks at
        // the right and bottom are only partly used. The alpha rises from left to right, which
        // exercises the alpha part of each format.
        const std::string source = "convert -size 30x22 -seed 3 plasma:red-blue -alpha set -channel A -fx 'i/w' "
                                   "+channel '" + folder + "/src.png'";
        EXPECT_EQ(std::system(source.c_str()), 0) << source;
        // The command runs inside the folder so that it can use the bare names src.png and
        // out.dds. Its output is discarded, so a failure shows up only through the exit status and
        // the printed command.
        const std::string full = "cd '" + folder + "' && " + command + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(full.c_str()), 0) << full;
        SDdsImage image;
        // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
        // After a failure the image is still returned, perhaps empty.
        EXPECT_TRUE(ReadDds(ReadFile(folder + "/out.dds"), image)) << command;
        EXPECT_EQ(image.kind, expectedKind);
        EXPECT_EQ(image.width, 30);
        EXPECT_EQ(image.height, 22);
        return image;
    }

    // The image drawn 1:1 twice: its colours, then its alpha as grey (white scaled by alpha).
    std::vector<uint32_t> Draw(const SDdsImage& image, bool compressedUpload) {
        // The flag selects between handing the blocks to the driver and decoding them in software,
        // so it has to be set before the image is uploaded. It stays set on the back end, and each
        // call sets it anew.
        GetGLBackend().m_bHasS3TC = compressedUpload;
        const int slot = RenderCreateTexture(kRenderNearest, false, kRenderClamp, false);
        RenderBindTexture(slot);
        RenderSetTextureImage(image.width, image.height, image.kind, int(image.data.size()), image.data.data());
        RenderSetColor(Rgba(255, 255, 255));
        Quad(0, 0, image.width, image.height, 0, 0, image.width, image.height);
        // The second copy sits at y = 32, clear of the 22 rows of the first. It needs a white base
        // because the blend below only scales what is already there.
        FillRect(0, 32, image.width, image.height, Rgba(255, 255, 255));
        // Bound again because the fill may have left another texture in place.
        RenderBindTexture(slot);
        RenderEnable(kRenderBlend);
        // The source adds nothing and the white below is multiplied by the texel's alpha, so an
        // alpha of 100 reads back as grey 100.
        RenderBlendFunc(kBlendZero, kBlendSrcAlpha);
        Quad(0, 32, image.width, image.height, 0, 0, image.width, image.height);
        RenderDisable(kRenderBlend);
        std::vector<uint32_t> frame = ReadFrame();
        RenderDeleteTexture(slot);
        RenderPresent();
        return frame;
    }

    // Compares three results for every pixel: the driver's decoding, the back end's software path,
    // and a direct call of the decoder. The direct call tells which path is wrong when the two
    // drawings differ.
    void ExpectBothPathsAgree(const SDdsImage& image) {
        const std::vector<uint32_t> gpu = Draw(image, true);
        const std::vector<uint32_t> software = Draw(image, false);
        std::vector<uint8_t> decoded(size_t(image.width * image.height * 4));
        ASSERT_TRUE(DecodeDxtImage(image.kind, image.width, image.height, image.data, decoded.data()));
        int mismatches = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* d = &decoded[size_t((y * image.width + x) * 4)];
                // The mask drops the top byte, so only the three colour channels are compared. The
                // alpha is compared through the grey copy below.
                const uint32_t colour = Rgba(d[0], d[1], d[2]) & 0xFFFFFF;
                const uint32_t alpha = Rgba(d[3], d[3], d[3]) & 0xFFFFFF;
                if ((At(gpu, x, y) & 0xFFFFFF) != colour || (At(software, x, y) & 0xFFFFFF) != colour ||
                    (At(gpu, x, y + 32) & 0xFFFFFF) != alpha || (At(software, x, y + 32) & 0xFFFFFF) != alpha) {
                    // All mismatches are counted but only the first five are printed, so a wholly
                    // wrong image does not flood the log.
                    if (++mismatches <= 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << ": gpu " << std::hex << At(gpu, x, y) << "/"
                                      << At(gpu, x, y + 32) << " software " << At(software, x, y) << "/"
                                      << At(software, x, y + 32) << " decoded " << colour << "/" << alpha;
                }
            }
        EXPECT_EQ(mismatches, 0);
        // Outside the image nothing was drawn.
        EXPECT_EQ(At(gpu, image.width, 0) & 0xFFFFFF, 0u);
    }
};

TEST_F(DxtFixtureTest, Dxt1FromImageMagick) {
    ExpectBothPathsAgree(
        Encode("convert src.png -define dds:compression=dxt1 -define dds:mipmaps=0 out.dds", kTextureDxt1));
}

TEST_F(DxtFixtureTest, Dxt1WithTransparentBlocksFromNvidiaTools) {
    const SDdsImage image = Encode("nvcompress -nomips -alpha -bc1a src.png out.dds", kTextureDxt1);
    // A DXT1 block starts with two little-endian 16 bit colours. When the first is not greater
    // than the second, the block has three colours and a transparent entry: 0x1000 followed by
    // 0x2000 counts, the reverse does not.
    int threeColourBlocks = 0;
    for (size_t i = 0; i + 8 <= image.data.size(); i += 8)
        threeColourBlocks += (image.data[i] | image.data[i + 1] << 8) <= (image.data[i + 2] | image.data[i + 3] << 8);
    // Without such a block the comparison below would never reach the transparent case.
    EXPECT_GT(threeColourBlocks, 0);
    ExpectBothPathsAgree(image);
}

TEST_F(DxtFixtureTest, Dxt3FromNvidiaTools) {
    ExpectBothPathsAgree(Encode("nvcompress -nomips -alpha -bc2 src.png out.dds", kTextureDxt3));
}

TEST_F(DxtFixtureTest, Dxt5FromImageMagick) {
    ExpectBothPathsAgree(
        Encode("convert src.png -define dds:compression=dxt5 -define dds:mipmaps=0 out.dds", kTextureDxt5));
}

TEST_F(DxtFixtureTest, ShortDataOrAnUnknownKindLeavesTheSlotWithoutImage) {
    const SDdsImage image =
        Encode("convert src.png -define dds:compression=dxt5 -define dds:mipmaps=0 out.dds", kTextureDxt5);
    for (bool compressed : {true, false}) {
        GetGLBackend().m_bHasS3TC = compressed;
        const int slot = RenderCreateTexture(kRenderNearest, false, kRenderClamp, false);
        RenderBindTexture(slot);
        // 30 x 22 takes 8 x 6 blocks of 16 bytes, 768 in all. One byte less must be refused,
        // leaving the slot with width 0.
        RenderSetTextureImage(image.width, image.height, image.kind, int(image.data.size()) - 1, image.data.data());
        EXPECT_EQ(GetGLBackend().Slot(slot).width, 0) << compressed;
        // This time the data is complete and only the kind is unknown, so the refusal cannot come
        // from the length.
        RenderSetTextureImage(image.width, image.height, 10, int(image.data.size()), image.data.data());
        EXPECT_EQ(GetGLBackend().Slot(slot).width, 0) << compressed;
        // The same slot then accepts the valid image, so a refused upload does not spoil it for
        // later use.
        RenderSetTextureImage(image.width, image.height, image.kind, int(image.data.size()), image.data.data());
        EXPECT_EQ(GetGLBackend().Slot(slot).width, 30) << compressed;
    }
}

}  // namespace
}  // namespace test
