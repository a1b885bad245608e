#pragma once

#include <cstdint>
#include <memory>

#include "animation/creature_animation.h"
#include "animation/multi_part_images.h"
#include "core/types/text_string.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"

class CIniReader;

// Monsters of the ids 0x1300 to 0x13FF: the files, cycle groups and split-file characters of the
// new-style monster (G1 moving, standing, hit and dying; G2 attacking and casting), each frame cut
// into several parts drawn at one foot point, nine cycles a group and facings 9 to 15 mirrored
// from 16 - f. No weapon and no glow.
class CAnimationMultiNew : public CCreatureAnimation {
public:
    CAnimationMultiNew(uint16_t animationId, const uint8_t* colors, uint16_t facing);
    ~CAnimationMultiNew() override;
    CAnimationMultiNew(const CAnimationMultiNew&) = delete;
    CAnimationMultiNew& operator=(const CAnimationMultiNew&) = delete;

    // ---- overrides of the base, in its slot order ----
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override;
    void SetDirection(int16_t facing) override;
    CColorPalette* GetPartPalette(int32_t part) override;
    void GetPartResRef(CTextString& name, int32_t part) override;
    bool CanLieDown() override { return uint8_t(m_bCanLieDown) != 0; }
    bool IsDetectedByInfravision() override { return m_bDetectedByInfravision != 0; }
    int32_t GetPathSmooth() override { return m_bPathSmooth; }
    const char* GetWalkSoundPrefix() override { return ""; }
    void GetWalkSound(CResourceName& name, int32_t terrain) override;
    int32_t HasFalseColor() override { return m_bFalseColor; }
    int32_t IsMirroredDirection() override { return m_nFacing > m_nLastUnmirroredFacing ? 1 : 0; }
    bool IsFirstFrame() override;
    bool IsLastFrame() override;
    bool IsFrameInSequence() override;
    void NextFrame() override;
    void PreviousFrame() override;
    void Render(CGameArea* area, CVelmora* view, const CRectangle& frame, const CPosition& point,
                const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip, int32_t seeThrough,
                int32_t reportRect, int32_t height, int32_t translucency) override;
    void ClearColorEffect(uint8_t range) override;
    void ClearAllColorEffects() override;
    void SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) override;
    void SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) override;
    void SetColorRange(uint8_t range, uint8_t color) override;
    void SetColorRangeAll(uint8_t color) override;
    int32_t SetSequence(uint16_t sequence) override;
    void GetSelectionBounds(CRectangle& rect, CPosition& centre) override;
    bool GetSequenceAndFrame(int32_t& cycle, int32_t& frame) override;
    bool GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third, CTextString& fourth) override;
    void WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) override;
    bool ReadIniDescription(const char* name) override;
    // The description's [general] and [multi_new] from text already read; false without either.
    // name is the description named in the log.
    bool ReadDescription(CIniReader& ini, const char* name = "");
    void ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) override;

    // The block's part sets: 0 G1, 1 G2.
    const multipart::CPartBlock& Block() const { return m_block; }

    // ---- fields, in order ----
    CTextString m_resRef;
    CCellImage* m_pCurrentPartImages = nullptr;
    CCellImage* m_pSequencePartImages = nullptr;
    CCellImage* m_pPartImagesG1 = nullptr;
    CCellImage* m_pPartImagesG2 = nullptr;
    CColorPalette m_bodyPalette{kPaletteRanges};
    uint16_t m_nCycleGroup = 1;
    int16_t m_nFacing = 0;
    uint16_t m_nShootCycleGroup = 3;
    int32_t m_bFalseColor = 1;
    uint8_t m_nLastUnmirroredFacing = 8;
    uint8_t m_nQuadrants = 1;
    int32_t m_bSplitBams = 0;
    uint8_t m_nSplitSuffix = 0;
    int32_t m_bTranslucent = 0;
    uint8_t m_bDetectedByInfravision = 1;
    int32_t m_bCanLieDown = 1;
    int32_t m_bPathSmooth = 0;
    uint8_t m_nShootSplitSuffix = '3';

private:
    // Gives every part of the set its name: prefix + "G1" or "G2" + part + the split character,
    // none for 0.
    void NameSet(bool g2, uint8_t split);
    int SourceFacing() const { return m_nFacing <= 8 ? m_nFacing : 16 - m_nFacing; }
    void ApplyDefaults();

    multipart::CPartBlock m_block;
    // The description being read, for the log.
    const char* m_pReading = "";
};
