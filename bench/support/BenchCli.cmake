# A benchmark that runs brantwick-cli: the build tree's program is its default
# (BRANTWICK_CLI_PATH; $BRANTWICK_CLI or --cli name another at run time), and
# is built before it. The top-level CMakeLists.txt always defines
# brantwick-cli, and a generator expression and a dependency are both resolved
# once the whole project has been read, so there is no order to wait for and
# no fallback to have: without the target, generating fails and says so.
function(brantwick_bench_uses_cli target)
  target_compile_definitions(${target} PRIVATE BRANTWICK_CLI_PATH="$<TARGET_FILE:brantwick-cli>")
  add_dependencies(${target} brantwick-cli)
endfunction()
