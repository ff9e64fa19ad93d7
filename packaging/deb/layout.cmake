# Run by cpack -G DEB after it has installed the build into its staging folder and before it
# makes the package: turns the plain install into Debian's layout.
#   usr/bin/*            -> usr/games/* (policy 11.11: a game's programs; the data stays in
#                           usr/share/tiva, found from the program's folder as ../share/tiva)
#   man6/tiva.6          -> tiva.6.gz, gzip -9n (no name or time stamp: reproducible)
#   man6/tiva-capture.6  -> a link to tiva.6.gz, the page that describes both programs
#   doc/tiva/LICENSE     -> doc/tiva/copyright (the same licence in Debian's DEP-5 form)
#   doc/tiva/changelog.gz, from packaging/deb/changelog (a native package's name for it)
# CPACK_TEMPORARY_DIRECTORY is the staging root; CPACK_TIVA_DEB_DIR this folder;
# CPACK_TIVA_STRIP the build's strip.

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${root}/bin/tiva")
    message(FATAL_ERROR "debian_layout: no ${root}/bin/tiva in the staging folder")
endif()

file(MAKE_DIRECTORY "${root}/games")
file(GLOB programs "${root}/bin/*")
foreach(program ${programs})
    get_filename_component(name "${program}" NAME)
    file(RENAME "${program}" "${root}/games/${name}")
endforeach()
file(REMOVE_RECURSE "${root}/bin")
# cpack has stripped the debugging symbols; the compiler's .comment and the .note section go
# too, as dh_strip does (the build-id note, .note.gnu.build-id, stays).
file(GLOB programs "${root}/games/*")
execute_process(COMMAND "${CPACK_TIVA_STRIP}" --remove-section=.comment --remove-section=.note
                        ${programs} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "debian_layout: ${CPACK_TIVA_STRIP} failed")
endif()

# gzip -9n <file>, replacing it by <file>.gz
function(gzip_best file)
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "debian_layout: gzip -9n ${file} failed")
    endif()
endfunction()

set(man6 "${root}/share/man/man6")
gzip_best("${man6}/tiva.6")
file(REMOVE "${man6}/tiva-capture.6")
file(CREATE_LINK tiva.6.gz "${man6}/tiva-capture.6.gz" SYMBOLIC)

set(doc "${root}/share/doc/tiva")
file(REMOVE "${doc}/LICENSE")
file(COPY_FILE "${CPACK_TIVA_DEB_DIR}/copyright" "${doc}/copyright")
file(COPY_FILE "${CPACK_TIVA_DEB_DIR}/changelog" "${doc}/changelog")
gzip_best("${doc}/changelog")
