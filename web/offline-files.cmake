# Puts what makes the page an installable, offline game next to the built page (run after the
# link, cmake -P, with DIST the page's folder, WEB the web/ folder and ICONS packaging/icons):
# the manifest, the favicon and the icons, and the service worker, whose cache is named by the
# content of every file it keeps, so that each build that changes one of them gets a new cache.
foreach(var DIST WEB ICONS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "offline-files.cmake needs -D${var}=...")
  endif()
endforeach()

file(MAKE_DIRECTORY ${DIST}/icons)
file(COPY ${WEB}/railflow.webmanifest ${WEB}/icons/favicon.ico DESTINATION ${DIST})
file(GLOB icon_files ${ICONS}/railflow-*.png ${ICONS}/railflow.svg)
file(COPY ${icon_files} ${WEB}/icons/railflow-192.png DESTINATION ${DIST}/icons)

set(cached railflow.html railflow.js railflow.wasm railflow.webmanifest favicon.ico)
if(EXISTS ${DIST}/railflow.data)
  list(APPEND cached railflow.data)
endif()
file(GLOB dist_icons RELATIVE ${DIST} ${DIST}/icons/*)
list(SORT dist_icons)
list(APPEND cached ${dist_icons})

set(hashes "")
set(quoted "")
foreach(name ${cached})
  file(SHA256 ${DIST}/${name} hash)
  string(APPEND hashes "${hash} ${name}\n")
  list(APPEND quoted "'${name}'")
endforeach()
file(SHA256 ${WEB}/service-worker.js worker_hash)
string(APPEND hashes "${worker_hash} service-worker.js\n")
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 RAILFLOW_CACHE_VERSION)
list(JOIN quoted ", " RAILFLOW_CACHED_FILES)
configure_file(${WEB}/service-worker.js ${DIST}/service-worker.js @ONLY)
