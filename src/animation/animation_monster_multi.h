#pragma once

#include <cstdint>
#include <memory>

#include "animation/creature_animation.h"
#include "animation/multi_part_images.h"
#include "core/types/text_string.h"
#include "media/image/bitmap_image.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"

class CIniReader;

// Monsters of the family 0x1000 drawn from five files a part (G1 walking, G2 standing and
// conjuring, G3 attacking, G4 hit, dying and asleep, G5 casting and shooting), each frame cut into
// several parts drawn at one foot point, nine cycles a group and facings 9 to 15 mirrored from
// 16 - f. With split files each part of each file has one cell file per cycle group and source
// facing; each file may take the colours of a bitmap of its own.
class CAnimationMonsterMulti : public CCreatureAnimation {
public:
    CAnimationMonsterMulti(uint16_t animationId, const uint8_t* colors, uint16_t facing);
    ~CAnimationMonsterMulti() override;
    CAnimationMonsterMulti(const CAnimationMonsterMulti&) = delete;
    CAnimationMonsterMulti& operator=(const CAnimationMonsterMulti&) = delete;

    // ---- overrides of the base, in its slot order ----
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t value) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                         int32_t width, int32_t height) override;
    void SetDirection(int16_t facing) override;
    int32_t GetPathSmooth() override { return 1; }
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
    int32_t GetTargetRadius() override;
    void GetDirectionOffset(CPosition& offset) override;
    bool GetSequenceAndFrame(int32_t& cycle, int32_t& frame) override;
    bool GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third, CTextString& fourth) override;
    void WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) override;
    bool ReadIniDescription(const char* name) override;
    // The description's [general] and [monster_multi] from text already read; false without
    // either. name is the description named in the log.
    bool ReadDescription(CIniReader& ini, const char* name = "");
    void ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) override;

    // The ids 0x12xx whose low four bits are 0 to 8: the built-in creatures and colour variants.
    bool IsBuiltInCreature() const;
    // The block's part sets: 0 to 4 for G1 to G5.
    const multipart::CPartBlock& Block() const { return m_block; }

    // ---- fields, in order ----
    CTextString m_resRef;
    CCellImage* m_pCurrentPartImages = nullptr;
    CCellImage* m_pSequencePartImages = nullptr;
    CCellImage* m_pPartImagesG1 = nullptr;
    CCellImage* m_pPartImagesG2 = nullptr;
    CCellImage* m_pPartImagesG3 = nullptr;
    CCellImage* m_pPartImagesG4 = nullptr;
    CCellImage* m_pPartImagesG5 = nullptr;
    CColorPalette m_bodyPalette{kPaletteRanges};
    uint16_t m_nCycleGroup = 0;
    int16_t m_nFacing = 0;
    CBitmapImage* m_pSequencePalette = nullptr;
    int32_t m_bFalseColor = 0;
    CBitmapImage m_paletteBitmap1;
    CBitmapImage m_paletteBitmap2;
    CBitmapImage m_paletteBitmap3;
    CBitmapImage m_paletteBitmap4;
    CBitmapImage m_paletteBitmap5;
    uint8_t m_nLastUnmirroredFacing = 8;
    uint8_t m_nQuadrants = 1;
    int32_t m_bDoubleBlit = 0;
    int32_t m_bSplitBams = 0;
    uint8_t m_nSplitGroupChar = '0';
    uint8_t m_nSplitFacingChar = '0';

private:
    // The file's set (1 to 5) and its palette bitmap.
    CCellImage* FileSet(int file) const;
    CBitmapImage* FilePalette(int file);
    int FileOf(const CCellImage* set) const;
    // Gives every part of the file's set its name: unsplit prefix + "G" + file + part, split
    // prefix + file + part + the group and facing characters.
    void NameSet(int file);
    int SourceFacing() const { return m_nFacing <= 8 ? m_nFacing : 16 - m_nFacing; }
    void ApplyDefaults();

    multipart::CPartBlock m_block;
    // The description being read, for the log.
    const char* m_pReading = "";
};
