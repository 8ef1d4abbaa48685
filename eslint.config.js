// ESLint for the front-end, its tests, benches and scripts: the TypeScript with type information
// from front-end/tsconfig.json, the plain JavaScript (scripts, benches, window tests) without.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const TEST_FILES = ["**/*.test.ts", "**/*.test.tsx", "**/testing/**", "tests/**", "bench/**"];

export default tseslint.config(
  {
    ignores: ["dist/", "build/", "build-*/", "node_modules/", "test-results/", "front-end/public/", "front-end/convert/corpus/"],
  },
  { linterOptions: { reportUnusedDisableDirectives: "error" } },
  js.configs.recommended,
  {
    files: ["**/*.ts", "**/*.tsx"],
    extends: [tseslint.configs.recommendedTypeChecked],
    languageOptions: {
      parserOptions: { project: ["./front-end/tsconfig.json"], tsconfigRootDir: import.meta.dirname },
    },
    rules: {
      // Callback props, ports and translators are declared in method shorthand (`onClose?(): void`)
      // and handed around as values; every one is a closure that never reads `this`.
      "@typescript-eslint/unbound-method": "off",
      // An `async` function with no `await` still turns a throw into a rejection, which is what
      // the Promise-returning interfaces (the memory repository, the fakes) promise their callers.
      "@typescript-eslint/require-await": "off",
      // A caught `unknown` is passed on as it came; only a thrown literal that is no Error is flagged.
      "@typescript-eslint/only-throw-error": ["error", { allowThrowingAny: true, allowThrowingUnknown: true }],
      "@typescript-eslint/prefer-promise-reject-errors": ["error", { allowThrowingAny: true, allowThrowingUnknown: true }],
      // A leading underscore marks what a signature or a destructuring must name but does not use.
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrorsIgnorePattern: "^_", ignoreRestSiblings: true },
      ],
    },
  },
  {
    // The app's components and hooks. The preview tests run in Node and name their fixtures `use...`.
    files: ["front-end/**/*.ts", "front-end/**/*.tsx"],
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    // The host's command failures reach the page as plain text, not Error objects: the tests' fake
    // hosts reject the same way.
    files: TEST_FILES,
    rules: {
      "@typescript-eslint/only-throw-error": "off",
      "@typescript-eslint/prefer-promise-reject-errors": "off",
    },
  },
  {
    files: ["**/*.js", "**/*.mjs"],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    // Benches and window tests hand functions to the page to run there.
    files: ["bench/**/*.mjs", "tests/e2e/**/*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
