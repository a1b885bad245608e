# menu_grammar(<output folder> <variable>): runs lemon over the menu grammar into
# <output folder>/ui/menus and sets <variable> to the generated parser source, copied to a .cpp
# name since its actions use the engine's types. Include <output folder> to reach
# ui/menus/menu_grammar.h.
find_program(LEMON lemon REQUIRED)
set(MENU_GRAMMAR_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../src/ui/menus/menu_grammar.y)
function(menu_grammar out_root variable)
  set(out ${out_root}/ui/menus)
  add_custom_command(OUTPUT ${out}/menu_grammar.cpp ${out}/menu_grammar.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${MENU_GRAMMAR_SOURCE} ${out}/menu_grammar.y
    COMMAND ${LEMON} -q -T/usr/share/lemon/lempar.c ${out}/menu_grammar.y
    COMMAND ${CMAKE_COMMAND} -E copy ${out}/menu_grammar.c ${out}/menu_grammar.cpp
    DEPENDS ${MENU_GRAMMAR_SOURCE}
    COMMENT "Generating the menu parser with lemon")
  set(${variable} ${out}/menu_grammar.cpp PARENT_SCOPE)
endfunction()
