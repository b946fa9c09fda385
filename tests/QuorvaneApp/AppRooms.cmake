# Fails naming every include that runs against the rooms of the app: State/
# and the snapshot fixtures stay free of Qt and of the rooms above them;
# Desktop/ and Views/ never reach up into Shell/ or Snap/, nor into each
# other; Shell/ never into Snap/.
#   cmake -DAPP=<source>/QuorvaneApp -P AppRooms.cmake
set(qt_or_x "^#include <(Q|xcb)")
function(forbid folder pattern why)
  file(GLOB_RECURSE files ${APP}/${folder}/*.hpp ${APP}/${folder}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "${pattern}")
    foreach(line ${lines})
      file(RELATIVE_PATH shown ${APP} ${file})
      message(SEND_ERROR "${shown}: ${line} (${why})")
    endforeach()
  endforeach()
endfunction()
forbid(State "${qt_or_x}" "State holds no Qt")
forbid(State "^#include \"QuorvaneApp/(Shell|Desktop|Views|Snap)/" "State includes only State and the core")
forbid(Snap/Fixture "${qt_or_x}" "the fixtures hold no Qt")
forbid(Snap/Fixture "^#include \"QuorvaneApp/(Shell|Desktop|Views)/" "the fixtures include only State")
forbid(Views "^#include \"QuorvaneApp/(Shell|Desktop|Snap)/" "views include only views and State")
forbid(Desktop "^#include \"QuorvaneApp/(Shell|Views|Snap)/" "Desktop includes only Desktop and State")
forbid(Shell "^#include \"QuorvaneApp/Snap/" "the shell never includes the snapshot tool")
