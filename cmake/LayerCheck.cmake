# Each layer includes only what lies below it: platform/, then engine/, then check/ and
# multifile/ side by side (neither includes the other), then lists/ over both, then the
# front ends app/ and cli/. Every target has the repository root on its include path,
# so an include going the wrong way would compile; this scan refuses it. The top
# CMakeLists.txt runs it when configuring, and the build again when a source changed
# (cmake -DORVANTA_SOURCE_DIR=... -P LayerCheck.cmake).
set(ORVANTA_ABOVE_platform "engine|check|multifile|lists|cli|app")
set(ORVANTA_ABOVE_engine "check|multifile|lists|cli|app")
set(ORVANTA_ABOVE_check "multifile|lists|cli|app")
set(ORVANTA_ABOVE_multifile "check|lists|cli|app")
set(ORVANTA_ABOVE_lists "cli|app")
foreach(Layer platform engine check multifile lists)
    file(GLOB_RECURSE Sources ${ORVANTA_SOURCE_DIR}/${Layer}/*.h ${ORVANTA_SOURCE_DIR}/${Layer}/*.cpp)
    foreach(Source IN LISTS Sources)
        # "cli/X.h" as much as "../cli/X.h".
        file(STRINGS ${Source} Wrong REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\./)*(${ORVANTA_ABOVE_${Layer}})/")
        if(Wrong)
            file(RELATIVE_PATH Shown ${ORVANTA_SOURCE_DIR} ${Source})
            message(FATAL_ERROR "${Shown}: ${Layer}/ includes a layer above or beside it: ${Wrong}")
        endif()
    endforeach()
endforeach()
