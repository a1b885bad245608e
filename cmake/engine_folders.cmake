# The source folders of the engine library, one per subsystem, plus our platform layer.
set(ENGINE_FOLDERS
  platform core resources media rules world creature animation messages script effects
  projectiles game ui screens net)

# engine_sources(<file>...): adds files of the calling folder to the engine library.
function(engine_sources)
  foreach(f IN LISTS ARGN)
    target_sources(engine PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
endfunction()
