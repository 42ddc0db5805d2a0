// Reads generated components with the real tools of their ecosystems.
//   node check_components.mjs vue-compile A.vue B.vue   parse, compileScript and compileTemplate every file
//   node check_components.mjs render-react A.tsx ...    server-render each exported component
//   node check_components.mjs render-vue A.vue ...      server-render each component
//   node check_components.mjs browser-dom A.html ...    what a browser builds from markup in a page
// The modes but the first print one JSON array on their last line, an entry per file. The render
// modes give {"markup": ..., "css": ...}, the CSS being a Vue component's own, compiled as a
// bundler would. browser-dom parses each file as the body of an HTML page and gives {"svg": the
// first SVG element as standalone XML, with the CSS of A.css beside A.html as its first child
// when there is such a file, "live": what in the page could run}.
// Failures print their reason on standard error and exit with 1.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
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

const kScopeId = "q52";

function failOn(file, errors) {
  if (errors.length) throw new Error(`${file}: ${errors.map(String).join("; ")}`);
}

// Every step a bundler takes, each failing on what it reports; the template is compiled on its
// own too, since an inline template's problems surface only as warnings there.
async function compileVue(file) {
  const { parse, compileScript, compileTemplate, compileStyle } = await import("@vue/compiler-sfc");
  const { descriptor, errors } = parse(readFileSync(file, "utf8"), { filename: basename(file) });
  failOn(file, errors);
  const scoped = descriptor.styles.some((style) => style.scoped);
  const template = compileTemplate({
    source: descriptor.template.content,
    filename: basename(file),
    id: kScopeId,
    scoped,
  });
  failOn(file, template.errors);
  if (template.tips.length) throw new Error(`${file}: ${template.tips.join("; ")}`);
  const script = compileScript(descriptor, { id: kScopeId, inlineTemplate: true });
  let css = "";
  for (const style of descriptor.styles) {
    const compiled = compileStyle({ source: style.content, filename: basename(file), id: `data-v-${kScopeId}`, scoped: style.scoped });
    failOn(file, compiled.errors);
    css += compiled.code;
  }
  return { script, scoped, css };
}

// The document a browser's parser builds around the markup, walked for what could run.
async function browserDOM(file) {
  const { parse } = await import("parse5");
  const page = parse(`<!DOCTYPE html><html><head></head><body>${readFileSync(file, "utf8")}</body></html>`);
  const kSVG = "http://www.w3.org/2000/svg";
  const live = [];
  let svg = null;
  const walk = (node) => {
    if (node.tagName) {
      const name = node.tagName.toLowerCase();
      if (["script", "iframe", "object", "embed", "foreignobject"].includes(name)) live.push(`<${name}>`);
      for (const attribute of node.attrs ?? []) {
        const value = attribute.value.replace(/[\u0000-\u0020\u007f]/g, "").toLowerCase();
        if (attribute.name.toLowerCase().startsWith("on")) live.push(`${name} ${attribute.name}`);
        if (value.includes("javascript:")) live.push(`${name} ${attribute.name}=${attribute.value}`);
      }
      if (!svg && node.namespaceURI === kSVG && node.tagName === "svg") svg = node;
    }
    for (const child of node.childNodes ?? []) walk(child);
    if (node.content) walk(node.content);
  };
  walk(page);
  const cssFile = file.replace(/\.html$/, ".css");
  const css = existsSync(cssFile) ? readFileSync(cssFile, "utf8") : "";
  return { svg: svg ? serializeXML(svg, true, css) : "", live };
}

function escapeXML(text, quote) {
  const escaped = text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  return quote ? escaped.replace(/"/g, "&quot;") : escaped;
}

function serializeXML(node, isRoot, css = "") {
  if (node.nodeName === "#text") return escapeXML(node.value, false);
  if (!node.tagName) return "";
  let text = `<${node.tagName}`;
  if (isRoot) text += ' xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"';
  for (const attribute of node.attrs) {
    if (attribute.name === "xmlns" || attribute.prefix === "xmlns") continue;
    const name = attribute.prefix ? `${attribute.prefix}:${attribute.name}` : attribute.name;
    text += ` ${name}="${escapeXML(attribute.value, true)}"`;
  }
  const sheet = css ? `<style>${escapeXML(css, false)}</style>` : "";
  return `${text}>${sheet}${node.childNodes.map((child) => serializeXML(child, false)).join("")}</${node.tagName}>`;
}

const [mode, ...files] = process.argv.slice(2);
try {
  if (mode === "vue-compile") {
    for (const file of files) await compileVue(file);
  } else if (mode === "render-react") {
    const { createElement } = await import("react");
    const { renderToStaticMarkup } = await import("react-dom/server");
    const results = [];
    for (const file of files) {
      const module = await importTranspiled(file, readFileSync(file, "utf8"));
      const component = Object.values(module)[0];
      results.push({ markup: renderToStaticMarkup(createElement(component)), css: "" });
    }
    process.stdout.write("\n" + JSON.stringify(results) + "\n");
  } else if (mode === "render-vue") {
    const { createSSRApp } = await import("vue");
    const { renderToString } = await import("vue/server-renderer");
    const results = [];
    for (const file of files) {
      const { script, scoped, css } = await compileVue(file);
      const module = await importTranspiled(file, script.content);
      // What a bundler attaches to a component with scoped styles.
      if (scoped) module.default.__scopeId = `data-v-${kScopeId}`;
      const app = createSSRApp(module.default);
      const warnings = [];
      app.config.warnHandler = (message) => warnings.push(message);
      const markup = await renderToString(app);
      if (warnings.length) throw new Error(`${file}: Vue warns: ${warnings.join("; ")}`);
      results.push({ markup, css });
    }
    process.stdout.write("\n" + JSON.stringify(results) + "\n");
  } else if (mode === "browser-dom") {
    const results = [];
    for (const file of files) results.push(await browserDOM(file));
    process.stdout.write("\n" + JSON.stringify(results) + "\n");
  } else {
    throw new Error(`unknown mode ${mode}`);
  }
} catch (error) {
  console.error(error?.stack ?? String(error));
  process.exit(1);
}
