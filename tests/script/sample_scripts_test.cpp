#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "../resources/catalog_fixture.h"
#include "resources/resource_name.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "script_dump.h"

namespace {

class SampleScripts : public test::SampleInstallationTest {};

TEST_F(SampleScripts, EverySourceCompilesCleanAndReadsBackFromTheInstallation) {
    const std::filesystem::path sources = TEST_SOURCE_DIR "/sample/ai";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sources)) {
        if (entry.path().extension() != ".baf") continue;
        ++count;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CScriptCompiler compiler;
        compiler.CompileScriptText(source);
        EXPECT_STREQ(compiler.m_errors, "") << entry.path();
        EXPECT_FALSE(compiler.m_script->m_blocks.empty()) << entry.path();
        const std::string name = entry.path().stem().string();
        const auto built = CCompiledScript::CCompiledScriptFromResource(CResourceName(name.c_str()));
        EXPECT_EQ(test::DumpScript(*built), test::DumpScript(*compiler.m_script)) << name;
    }
    EXPECT_GE(count, 3);
}

TEST_F(SampleScripts, TheListsNameEachThingOnceAndTogetherUseTheLayouts) {
    CScriptCompiler compiler;
    ASSERT_GT(compiler.m_actionIds.GetCount(), 280u);
    ASSERT_GT(compiler.m_objectIds.GetCount(), 100u);
    std::set<int> actionLayouts, triggerLayouts;
    for (const CIdTable* list : {&compiler.m_actionIds, &compiler.m_triggerIds, &compiler.m_objectIds}) {
        std::set<std::string> names;
        for (size_t i = 0; i < list->GetCount(); ++i) {
            const CIdTableEntry& entry = list->GetEntry(i);
            std::string name(entry.m_name.c_str());
            for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_TRUE(names.insert(name).second) << "named twice: " << name;
            if (list == &compiler.m_objectIds) continue;
            int layout = CScriptCompiler::ClassifySignature(entry.m_symbol.c_str()).m_layout;
            EXPECT_NE(layout, -1) << entry.m_symbol.c_str();
            if (list == &compiler.m_actionIds) {
                if (layout == 18 && (entry.m_id == 297 || entry.m_id == 403)) layout = 38;
                actionLayouts.insert(layout);
            } else {
                triggerLayouts.insert(layout);
            }
        }
    }
    // Every layout a trigger can be written in occurs among the triggers.
    EXPECT_EQ(triggerLayouts, (std::set<int>{4, 5, 6, 9, 11, 12, 13, 14, 15, 18, 19, 22, 31, 33, 34, 35, 36}));
    // No action of the engine's own table takes the parameters of layouts 3, 7 and 29.
    std::set<int> missing;
    for (int layout = 1; layout <= 41; ++layout)
        if (!actionLayouts.count(layout)) missing.insert(layout);
    EXPECT_EQ(missing, (std::set<int>{3, 7, 29}));
}

}  // namespace
