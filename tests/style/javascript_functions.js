// Lists the functions of the JavaScript files given, one JSON object a line
// ({path, line, end, name}), for check_function_lengths.py. Universal Ctags
// 5.9 gives no end line for JavaScript (and tags `const f = () => {...}` as a
// constant), so the files are parsed with acorn (Debian's node-acorn) and every
// function is listed: declarations, function expressions, arrow functions and
// methods, nested ones too, each named after where it is defined and
// qualified by the functions around it. A function called where it is written
// at a file's top level (the module pattern, `(function () {...})()`) holds
// the file's scope rather than being a function of it: it is not listed, and
// the files' own limit bounds it.
"use strict";

const fs = require("fs");
let acorn;
try {
    acorn = require("acorn");
} catch (error) {
    acorn = require("/usr/share/nodejs/acorn");
}

const FUNCTIONS = new Set(["FunctionDeclaration", "FunctionExpression", "ArrowFunctionExpression"]);

function keyName(key) {
    return key.type === "Identifier" ? key.name : String(key.value);
}

// The name a function takes from where it is defined, or "" when it has none there.
function nameOf(node, parent) {
    if (node.id) {
        return node.id.name;
    }
    if (!parent) {
        return "";
    }
    if (parent.type === "VariableDeclarator" && parent.id.type === "Identifier") {
        return parent.id.name;
    }
    if ((parent.type === "Property" || parent.type === "MethodDefinition" || parent.type === "PropertyDefinition") &&
        parent.value === node) {
        return keyName(parent.key);
    }
    if (parent.type === "AssignmentExpression" && parent.right === node) {
        return parent.left.type === "MemberExpression" && !parent.left.computed ?
            parent.left.property.name : parent.left.type === "Identifier" ? parent.left.name : "";
    }
    if (parent.type === "CallExpression" && parent.arguments.includes(node)) {
        const callee = parent.callee;
        const called = callee.type === "MemberExpression" && !callee.computed ? callee.property.name :
            callee.type === "Identifier" ? callee.name : "a call";
        const first = parent.arguments[0];
        const what = first && first.type === "Literal" && typeof first.value === "string" ? " " + first.value : "";
        return "(" + called + what + ")";
    }
    return "";
}

// A function called where it is written, at the top of the file: `(function () {...})()`,
// `var M = (function () {...})();`.
function isModule(node, parent, depth) {
    return depth === 0 && parent && parent.type === "CallExpression" && parent.callee === node;
}

function walk(node, parent, scope, depth, path, found) {
    let inner = scope;
    let innerDepth = depth;
    if (FUNCTIONS.has(node.type) && !isModule(node, parent, depth)) {
        const name = nameOf(node, parent) || "(function at line " + node.loc.start.line + ")";
        const full = scope.length > 0 ? scope.join(".") + "." + name : name;
        // A method's or property's function starts at its key's line, as it reads.
        const start = parent && (parent.type === "Property" || parent.type === "MethodDefinition") ?
            parent.loc.start.line : node.loc.start.line;
        found.push({path: path, line: start, end: node.loc.end.line, name: full});
        inner = scope.concat([name]);
        innerDepth = depth + 1;
    }
    for (const key of Object.keys(node)) {
        const value = node[key];
        const children = Array.isArray(value) ? value : [value];
        for (const child of children) {
            if (child && typeof child.type === "string" && key !== "loc") {
                walk(child, node, inner, innerDepth, path, found);
            }
        }
    }
}

for (const path of process.argv.slice(2)) {
    const tree = acorn.parse(fs.readFileSync(path, "utf8"), {ecmaVersion: "latest", sourceType: "script",
        locations: true});
    const found = [];
    walk(tree, null, [], 0, path, found);
    for (const entry of found) {
        process.stdout.write(JSON.stringify(entry) + "\n");
    }
}
