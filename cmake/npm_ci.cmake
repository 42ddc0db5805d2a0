# Installs the npm packages of the package-lock.json in NPM_DIR into that folder, quietly,
# with npm's cache beside them; skipped when that lock file is already installed.
set(stamp "${NPM_DIR}/node_modules/.quorvel-installed-lock.json")
if(EXISTS "${stamp}")
  file(SHA256 "${NPM_DIR}/package-lock.json" wanted)
  file(SHA256 "${stamp}" installed)
  if(wanted STREQUAL installed)
    return()
  endif()
endif()
execute_process(
  COMMAND "${NPM}" ci --no-audit --no-fund --loglevel=error --cache "${NPM_DIR}/.npm-cache"
  WORKING_DIRECTORY "${NPM_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm ci failed in ${NPM_DIR}")
endif()
file(COPY_FILE "${NPM_DIR}/package-lock.json" "${stamp}")
