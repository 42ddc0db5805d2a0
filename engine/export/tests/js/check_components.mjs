// Reads generated components with the real tools of their ecosystems.
//   node check_components.mjs vue-compile A.vue B.vue   parse and compileScript every file
//   node check_components.mjs render-react A.tsx        server-render the exported component
//   node check_components.mjs render-vue A.vue          server-render the component
// Failures print their reason on standard error and exit with 1.
import { readFileSync, writeFileSync } from "node:fs";
import { basename } from "node:path";
import { pathToFileURL } from "node:url";
import ts from "typescript";

function transpile(source, fileName) {
  return ts.transpileModule(source, {
    fileName,
    compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2020, jsx: ts.JsxEmit.ReactJSX },
  }).outputText;
}

// Written beside the source, so that the renderer's packages resolve from this folder.
async function importTranspiled(file, source) {
  const moduleFile = file + ".mjs";
  writeFileSync(moduleFile, transpile(source, basename(file)));
  return import(pathToFileURL(moduleFile).href);
}

async function compileVue(file) {
  const { parse, compileScript } = await import("@vue/compiler-sfc");
  const { descriptor, errors } = parse(readFileSync(file, "utf8"), { filename: basename(file) });
  if (errors.length) throw new Error(`${file}: ${errors.map(String).join("; ")}`);
  return compileScript(descriptor, { id: basename(file), inlineTemplate: true });
}

const [mode, ...files] = process.argv.slice(2);
try {
  if (mode === "vue-compile") {
    for (const file of files) await compileVue(file);
  } else if (mode === "render-react") {
    const module = await importTranspiled(files[0], readFileSync(files[0], "utf8"));
    const { createElement } = await import("react");
    const { renderToStaticMarkup } = await import("react-dom/server");
    const component = Object.values(module)[0];
    process.stdout.write(renderToStaticMarkup(createElement(component)));
  } else if (mode === "render-vue") {
    const script = await compileVue(files[0]);
    const module = await importTranspiled(files[0], script.content);
    const { createSSRApp } = await import("vue");
    const { renderToString } = await import("vue/server-renderer");
    process.stdout.write(await renderToString(createSSRApp(module.default)));
  } else {
    throw new Error(`unknown mode ${mode}`);
  }
} catch (error) {
  console.error(error?.stack ?? String(error));
  process.exit(1);
}
