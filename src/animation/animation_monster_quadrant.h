#pragma once

#include <cstdint>
#include <memory>

#include "animation/creature_animation.h"
#include "animation/multi_part_images.h"
#include "core/types/text_string.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"

class CIniReader;

// Monsters of the ids 0x1000 to 0x11FF drawn from three files a part (G1 walking, G2 standing, hit
// and dying, G3 attacking and, for casters, casting), each frame cut into several parts drawn at
// one foot point, sixteen cycles a group. The facings above the description's test facing come
// from east files of their own ("G1E" ...) while "Sprite Mirror" is off, else mirrored.
class CAnimationMonsterQuadrant : public CCreatureAnimation {
public:
    CAnimationMonsterQuadrant(uint16_t animationId, const uint8_t* colors, uint16_t facing);
    ~CAnimationMonsterQuadrant() override;
    CAnimationMonsterQuadrant(const CAnimationMonsterQuadrant&) = delete;
    CAnimationMonsterQuadrant& operator=(const CAnimationMonsterQuadrant&) = delete;

    // ---- overrides of the base, in its slot order ----
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override;
    void SetDirection(int16_t facing) override;
    CColorPalette* GetPartPalette(int32_t part) override;
    void GetPartResRef(CTextString& name, int32_t part) override;
    int32_t GetPathSmooth() override { return m_bPathSmooth; }
    // "WAL_77" with or without the letter a after it for the ids 0x10xx, else empty.
    const char* GetWalkSoundPrefix() override;
    void GetWalkSound(CResourceName& name, int32_t terrain) override;
    int32_t HasFalseColor() override { return m_bFalseColor; }
    int32_t IsMirroredDirection() override;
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
    // The description's [general] and [monster_quadrant] from text already read; false without
    // either. name is the description named in the log.
    bool ReadDescription(CIniReader& ini, const char* name = "");
    void ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) override;

    // The east files are drawn: asked for, made at construction and "Sprite Mirror" off.
    bool IsEastInUse() const;
    // The blocks' part sets: 0 to 2 for G1 to G3, the east block's for G1E to G3E.
    const multipart::CPartBlock& Block() const { return m_block; }
    const multipart::CPartBlock& EastBlock() const { return m_eastBlock; }

    // ---- fields, in order ----
    CTextString m_resRef;
    CCellImage* m_pCurrentPartImages = nullptr;
    CCellImage* m_pSequencePartImages = nullptr;
    CCellImage* m_pPartImagesG1 = nullptr;
    CCellImage* m_pPartImagesG2 = nullptr;
    CCellImage* m_pPartImagesG3 = nullptr;
    CCellImage* m_pSequenceEastImages = nullptr;
    CCellImage* m_pPartImagesG1E = nullptr;
    CCellImage* m_pPartImagesG2E = nullptr;
    CCellImage* m_pPartImagesG3E = nullptr;
    CColorPalette m_bodyPalette{kPaletteRanges};
    uint16_t m_nCycleGroup = 1;
    int16_t m_nFacing = 0;
    int32_t m_bFalseColor = 1;
    uint8_t m_nExtendDirectionTest = 9;
    uint8_t m_nQuadrants = 1;
    int32_t m_bCaster = 0;
    int32_t m_bExtendDirection = 1;
    int32_t m_bPathSmooth = 0;

private:
    // Names every part of set k (1 to 3) of a block: prefix + "G" + k + part, "E" after it in the
    // east block.
    void NameSet(multipart::CPartBlock& block, int file, bool east);
    void ApplyDefaults();
    // Every image the colour operations reach: both blocks while the east files are drawn.
    template <class F>
    void ForColorImages(F apply);

    multipart::CPartBlock m_block;
    multipart::CPartBlock m_eastBlock;
    // The description being read, for the log.
    const char* m_pReading = "";
    // GetWalkSoundPrefix's answer: "WAL_77", then 'a' or a terminator.
    char m_walkSoundPrefix[8] = {};
};
