"""The Group Policy template as the Group Policy editor reads it: both files well-formed, in
the policy definitions namespace, with the structure of the ADMX schema (the children of each
element in the schema's order, the attributes it requires), every string and presentation
that the ADMX names present in the ADML and none left over, and every value that the
installer writes one that the template offers. (That the template and the program name the
same values is checked beside the program's policy reading, in core_tests.)"""
import os
import re
import unittest
import xml.etree.ElementTree as ET

SOURCE_DIR = os.environ["SOURCE_DIR"]
POLICY_DIR = os.path.join(SOURCE_DIR, "packaging", "policy")
NS = "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"
KEY = r"Software\Policies\Duskwatch"

# The order of a policy's children in the schema (PolicyDefinition), and of the root's.
POLICY_CHILDREN = ["parentCategory", "seeAlso", "keywords", "supportedOn", "enabledValue",
                   "disabledValue", "enabledList", "disabledList", "elements"]
ROOT_CHILDREN = ["policyNamespaces", "supersededAdm", "resources", "supportedOn", "categories",
                 "policies"]
ELEMENT_KINDS = {"boolean", "decimal", "longDecimal", "text", "multiText", "enum", "list"}
PRESENTATION_KINDS = {"text", "decimalTextBox", "longDecimalTextBox", "textBox",
                      "multiTextBox", "checkBox", "comboBox", "dropdownList", "listBox"}


def Local(element):
    return element.tag.split("}", 1)[1] if element.tag.startswith("{") else element.tag


def Parse(name):
    return ET.parse(os.path.join(POLICY_DIR, name)).getroot()


class Templates(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.admx = Parse("Duskwatch.admx")
        cls.adml = Parse(os.path.join("en-US", "Duskwatch.adml"))
        cls.strings = {s.get("id"): s.text for s in cls.adml.iter(f"{{{NS}}}string")}
        cls.presentations = {p.get("id"): p for p in cls.adml.iter(f"{{{NS}}}presentation")}

    def assertInOrder(self, element, order):
        names = [Local(child) for child in element]
        self.assertEqual([n for n in names if n not in order], [], element.get("name"))
        self.assertEqual(names, sorted(names, key=order.index), element.get("name"))

    def test_roots_namespaces_and_revisions(self):
        self.assertEqual(self.admx.tag, f"{{{NS}}}policyDefinitions")
        self.assertEqual(self.adml.tag, f"{{{NS}}}policyDefinitionResources")
        for root in (self.admx, self.adml):
            self.assertEqual((root.get("revision"), root.get("schemaVersion")), ("1.0", "1.0"))
        self.assertInOrder(self.admx, ROOT_CHILDREN)
        [target] = self.admx.iter(f"{{{NS}}}target")
        self.assertTrue(target.get("prefix") and target.get("namespace"))
        [resources] = self.admx.findall(f"{{{NS}}}resources")
        self.assertEqual(resources.get("minRequiredRevision"), self.adml.get("revision"))

    def test_every_policy_is_complete_and_writes_under_the_key(self):
        categories = {c.get("name") for c in self.admx.iter(f"{{{NS}}}category")}
        supported = {d.get("name") for d in self.admx.iter(f"{{{NS}}}definition")}
        policies = list(self.admx.iter(f"{{{NS}}}policy"))
        self.assertTrue(policies)
        names = [p.get("name") for p in policies]
        self.assertEqual(len(names), len(set(names)))
        for policy in policies:
            with self.subTest(policy=policy.get("name")):
                self.assertEqual(policy.get("key"), KEY)
                self.assertIn(policy.get("class"), ("Machine", "User", "Both"))
                self.assertInOrder(policy, POLICY_CHILDREN)
                self.assertIn(policy.find(f"{{{NS}}}parentCategory").get("ref"), categories)
                self.assertIn(policy.find(f"{{{NS}}}supportedOn").get("ref"), supported)
                elements = policy.find(f"{{{NS}}}elements")
                has_value = policy.get("valueName") is not None
                # A policy writes a value of its own (enabled and disabled values) or through
                # its elements, each of which names its value.
                self.assertNotEqual(has_value, elements is not None)
                if has_value:
                    self.assertIsNotNone(policy.find(f"{{{NS}}}enabledValue"))
                    self.assertIsNotNone(policy.find(f"{{{NS}}}disabledValue"))
                    self.assertIsNone(policy.get("presentation"))
                    continue
                presentation = re.fullmatch(r"\$\(presentation\.(\w+)\)",
                                            policy.get("presentation") or "")
                self.assertTrue(presentation, "an element needs a presentation")
                shown = self.presentations[presentation.group(1)]
                shown_ids = {c.get("refId") for c in shown if Local(c) in PRESENTATION_KINDS}
                for element in elements:
                    self.assertIn(Local(element), ELEMENT_KINDS)
                    self.assertTrue(element.get("id") and element.get("valueName"))
                    self.assertIn(element.get("id"), shown_ids)

    def test_every_string_and_presentation_named_is_there_and_none_is_left_over(self):
        with open(os.path.join(POLICY_DIR, "Duskwatch.admx"), encoding="utf-8") as f:
            text = f.read()
        named = set(re.findall(r"\$\(string\.(\w+)\)", text))
        self.assertEqual(named, set(self.strings))
        self.assertEqual(set(re.findall(r"\$\(presentation\.(\w+)\)", text)),
                         set(self.presentations))
        for name, value in self.strings.items():
            self.assertTrue(value and value.strip(), name)

    def test_the_installer_writes_only_values_the_template_offers(self):
        offered = {e.get("valueName") for e in self.admx.iter() if e.get("valueName")}
        with open(os.path.join(SOURCE_DIR, "packaging", "duskwatch.wxs"), encoding="utf-8") as f:
            wxs = f.read()
        written = set(re.findall(
            r'Key="Software\\Policies\\Duskwatch"\s+Name="(\w+)"', wxs))
        self.assertTrue(written)
        self.assertLessEqual(written, offered)


if __name__ == "__main__":
    unittest.main()
