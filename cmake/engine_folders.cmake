# The source folders of the engine library, one per subsystem, plus our platform layer and the
# application on top, in their layer order from the bottom (docs/architecture.md, Layers).
set(ENGINE_FOLDERS
  platform core resources media rules world animation creature effects projectiles messages
  script game net ui screens app)

# In a unity build the engine compiles ENGINE_UNITY_BATCH files of one folder, in their listed order,
# as one unit: a folder's files share their headers, and an edit rebuilds only its own batch.
set(ENGINE_UNITY_BATCH 8 CACHE STRING "How many engine files of one folder a unity build compiles together")

# engine_sources(<file>...): adds files of the calling folder to the engine library.
function(engine_sources)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  get_property(count GLOBAL PROPERTY ENGINE_UNITY_COUNT_${folder})
  if(NOT count)
    set(count 0)
  endif()
  foreach(f IN LISTS ARGN)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    target_sources(engine PRIVATE ${path})
    math(EXPR batch "${count} / ${ENGINE_UNITY_BATCH}")
    set_source_files_properties(${path} TARGET_DIRECTORY engine PROPERTIES UNITY_GROUP ${folder}_${batch})
    math(EXPR count "${count} + 1")
  endforeach()
  set_property(GLOBAL PROPERTY ENGINE_UNITY_COUNT_${folder} ${count})
endfunction()
